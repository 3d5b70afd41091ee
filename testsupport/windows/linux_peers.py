"""The Linux processes a Windows program under wine64 talks to: the loopback analysis service over
HTTPS with a certificate of the test's own authority, and the HW2 recorder simulator over loopback
TCP. Each prints a line when it listens, and writes what it holds to a JSON file when stopped."""
import json
import os
import signal
import subprocess


def make_authority(folder):
    """A certificate authority and a server certificate for localhost and 127.0.0.1 signed by it,
    made with openssl in the folder; returns (the authority's PEM, the server's key and
    certificate in one PEM)."""
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)

    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *curve, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
            "/CN=Zeredira test CA")
    openssl("req", *curve, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=server")
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-days", "2", "-extfile", "server.ext", "-out", "server.crt")
    server = os.path.join(folder, "server.pem")
    with open(server, "w") as out:
        for part in ("server.key", "server.crt"):
            with open(os.path.join(folder, part)) as f:
                out.write(f.read())
    return os.path.join(folder, "ca.pem"), server


class LinuxPeer:
    """A Linux process that prints one line when it is ready and writes its JSON file when it is
    stopped by SIGTERM."""

    def __init__(self, command, output_path, stderr=None):
        self.output_path = output_path
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=stderr, text=True)
        self.ready_line = self.process.stdout.readline().strip()
        if not self.ready_line:
            self.process.wait()
            raise RuntimeError(f"{os.path.basename(command[0])} did not start")

    def stop(self):
        """Stops the process (once); returns what it wrote (None when it wrote nothing)."""
        if self.process.returncode is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.communicate(timeout=60)
        if not os.path.exists(self.output_path):
            return None
        with open(self.output_path) as f:
            return json.load(f)


class AnalysisService(LinuxPeer):
    """analysis-service over HTTPS on an ephemeral loopback port, answering the faulted
    operations with a SOAP fault; address is its https address, and stop() returns its record of
    requests and stored measurements."""

    def __init__(self, binary, folder, data_path, server_pem, faulted=()):
        record = os.path.join(folder, "service-record.json")
        faults = [argument for operation in faulted for argument in ("--fault", operation)]
        super().__init__([binary, "--port", "0", "--https", server_pem, "--data", data_path, "--record", record,
                          *faults], record)
        # "Analysis service at https://localhost:<port>/ (...)"
        self.address = next(word for word in self.ready_line.split() if word.startswith("https://"))


def requests_of(record, operation):
    """The requests of one operation in a service record, in order."""
    return [request for request in record["requests"] if request["operation"] == operation]


class Hw2Simulator(LinuxPeer):
    """hw2-simulator on an ephemeral loopback TCP port (port: for HW2_SIMULATOR_SOCKET), with the
    recorders of a configuration text; expected holds what each measurement decodes to, and
    stop() returns what the recorders hold then."""

    def __init__(self, binary, folder, config):
        config_path = os.path.join(folder, "hw2.conf")
        with open(config_path, "w") as f:
            f.write(config)
        state = os.path.join(folder, "hw2-state.json")
        expected = os.path.join(folder, "hw2-expected.json")
        super().__init__([binary, "--tcp-port", "0", "--config", config_path, "--state", state,
                          "--expected", expected], state)
        # "ready <n> recorders on 127.0.0.1:<port>"
        self.port = self.ready_line.split(":")[-1]
        with open(expected) as f:
            self.expected = json.load(f)["recorders"]

    def beats(self, recorder=0):
        """The beat intervals each measurement of a recorder decodes to, without the zeros that
        no file or upload carries."""
        return [[value for value in m["beats"] if value] for m in self.expected[recorder]["measurements"]]


class HmoorSimulator(LinuxPeer):
    """hmoor-sim, a first-generation recorder on a pseudo-terminal (terminal: its path), with the
    settings given ("serial=4711", ...); stop() returns the commands it received, in order."""

    def __init__(self, binary, folder, settings):
        log_path = os.path.join(folder, "hmoor-commands.txt")
        self.log = open(log_path, "w")
        super().__init__([binary, "--log=1", *(f"--{setting}" for setting in settings)], log_path,
                         stderr=self.log)
        self.terminal = self.ready_line

    def stop(self):
        if self.process.returncode is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.communicate(timeout=60)
            self.log.close()
        # "<command> (gaps ms: ...)", "[no lead byte] " before a command sent without it
        with open(self.output_path) as f:
            return [line.replace("[no lead byte] ", "").split(" (gaps")[0] for line in f if "(gaps" in line]


class VirtualDisplay:
    """An Xvfb server on a free display, for a Windows program drawn by Qt's windows platform
    (Wine's X11 driver); display is the DISPLAY value."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                         "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            self.display = ":" + numbers.readline().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait()
