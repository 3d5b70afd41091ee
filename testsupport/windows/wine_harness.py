"""Runs Windows test programs under wine64 in a prefix the test makes, beside the Linux
simulators. Every simulator listens on loopback only."""
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time

# wine64 through wine64.sh: the address layout its programs need every time.
WINE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine64.sh")
WINESERVER = shutil.which("wineserver") or "/usr/lib/wine/wineserver"


def locale_env(locale, folder):
    """LC_ALL (and LOCPATH for a compiled locale) that give Wine's programs the locale's code page
    and UTF-8 file names, whatever the host's locale (wine_locale.sh)."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine_locale.sh")
    lines = subprocess.run(["bash", script, locale, folder], check=True, capture_output=True,
                           text=True).stdout.splitlines()
    return dict(line.split("=", 1) for line in lines)


class WinePrefix:
    """A fresh prefix in a temporary folder; its wineserver lives until close(), so volatile
    registry keys (HKLM\\HARDWARE) written by the test stay for the programs it runs."""

    def __init__(self, env=None, locale="C.UTF-8", user=None):
        """env: variables for every program of the prefix, from its creation on. locale: the
        one that sets the prefix's code page (C.UTF-8: 1252; ru_RU.UTF-8: 1251), whatever the
        host's. user: the user the programs run as, whose name their profile and temporary
        folders carry (C:\\users\\<user>\\Temp)."""
        self.folder = tempfile.mkdtemp(prefix="zeredira-wine-")
        self.env = dict(os.environ)
        self.env.update(locale_env(locale, self.folder + ".locales"))
        if user:
            self.env.update({"USER": user, "LOGNAME": user})
        self.env.update(env or {})
        self.env.update({
            "WINEPREFIX": self.folder,
            # Wine's own errors only, so that a program it fails to run says why.
            "WINEDEBUG": "fixme-all",
            # No Mono or Gecko download prompts: the tests need neither.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        })
        try:
            # Made by a server of its own that ends with it: in a new prefix the loader's own
            # start-up and wineboot -i each start a service manager, and programs then ask either
            # one at random (a service runs for one of them, is stopped for the other, and a start
            # is refused while the other is busy).
            self._set_up(WINE, "wineboot", "-i")
            subprocess.run([WINESERVER, "-w"], env=self.env, check=True, timeout=120)
            # The server the test's programs share, and the prefix's one service manager. The server
            # holds the test's output open: a prefix that cannot be made ends it again.
            subprocess.run([WINESERVER, "-p"], env=self.env, check=True)
            self._set_up(WINE, "wineboot")
            # A program that crashes ends at once, with no debugger holding it.
            subprocess.run(["bash", os.path.join(os.path.dirname(__file__), "no_crash_debugger.sh"), WINE],
                           env=self.env, check=True, timeout=120)
            # COM's service, running before any program of the test: a program whose COM call finds
            # it stopped starts it itself, and fails ("Failed to start RpcSs service") while the
            # service manager is busy.
            self.start_service("RpcSs")
        except BaseException:
            self.close()
            raise

    def _set_up(self, *command):
        """Runs a step of the prefix's making. Its output goes to a file, not a pipe: the services
        it starts keep their inherited handles open past its end. A step that fails raises
        RuntimeError with what it printed."""
        with tempfile.TemporaryFile() as output:
            done = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, stdout=output,
                                  stderr=subprocess.STDOUT, timeout=120)
            if done.returncode != 0:
                output.seek(0)
                printed = output.read().decode("utf-8", "replace")[-4000:]
                raise RuntimeError(f"making the Wine prefix: {' '.join(command)} exited with "
                                   f"{done.returncode}:\n{printed}")

    def service_state(self, name):
        """(state, sc's answer) of a service of the prefix; the state as sc names it (STOPPED,
        START_PENDING, RUNNING...), None when sc gives none."""
        done = subprocess.run([WINE, "sc", "query", name], env=self.env, capture_output=True, text=True,
                              errors="replace", timeout=120)
        state = re.search(r"STATE\s*:\s*\d+\s+(\w+)", done.stdout)
        return (state.group(1) if state else None), (done.stdout + done.stderr).strip()

    def start_service(self, name, limit=120):
        """Starts a service of the prefix and returns once it runs. Right after wineboot the service
        manager refuses starts while it starts the prefix's automatic services (error 1055, its
        database locked), and on a busy machine a service may miss the manager's start-up wait
        (1053): the start is asked again until the service runs. A service that does not run
        within limit seconds raises RuntimeError with sc's last answers."""
        deadline = time.monotonic() + limit
        while True:
            state, answer = self.service_state(name)
            if state == "RUNNING":
                return
            if state == "STOPPED":
                done = subprocess.run([WINE, "sc", "start", name], env=self.env, capture_output=True, text=True,
                                      errors="replace", timeout=120)
                answer += "\n" + (done.stdout + done.stderr).strip()
            if time.monotonic() > deadline:
                raise RuntimeError(f"the Wine prefix's {name} service did not start within {limit} s:\n{answer}")
            # A start under way, or one refused while the manager is busy: asked again shortly.
            time.sleep(0.5)

    def run(self, program, *args, env=None, timeout=120):
        """Runs a Windows program; returns (exit code, standard output). A run that fails shows
        its standard error (the program's and wine's)."""
        full_env = dict(self.env)
        full_env.update(env or {})
        done = subprocess.run([WINE, program, *args], env=full_env, capture_output=True, text=True, errors="replace",
                              timeout=timeout)
        if done.returncode != 0 and done.stderr:
            print(f"{os.path.basename(program)} exited with {done.returncode}:\n{done.stderr[-4000:]}")
        return done.returncode, done.stdout

    def reg_add(self, key, value=None, data=None, kind="REG_SZ"):
        command = ["reg", "add", key, "/f"]
        if value is not None:
            command += ["/v", value, "/t", kind, "/d", data]
        code, _ = self.run(*command)
        if code != 0:
            raise RuntimeError(f"reg add {key} failed")

    def trust_authority(self, pem_path):
        """Adds the certificate authority (PEM) to the user's "ROOT" store of the prefix, where
        Windows keeps it: the registry key named by the certificate's SHA-1 hash, its "Blob" the
        serialized certificate (property 32, X.509 encoding, length, the DER bytes)."""
        der = subprocess.run(["openssl", "x509", "-in", pem_path, "-outform", "DER"], check=True,
                             capture_output=True).stdout
        blob = struct.pack("<III", 32, 1, len(der)) + der
        key = "HKCU\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\"
        self.reg_add(key + hashlib.sha1(der).hexdigest().upper(), "Blob", blob.hex(), "REG_BINARY")

    def map_com_port(self, number, unix_device):
        """Makes COM<number> the given Unix device (a pseudo-terminal of a simulator)."""
        link = os.path.join(self.folder, "dosdevices", f"com{number}")
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(unix_device, link)

    def close(self):
        subprocess.run([WINESERVER, "-k"], env=self.env, check=False)
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.rmtree(self.folder + ".locales", ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def probe_steps(output):
    """{step: {outcome: value}} of a probe program's lines "<step> <outcome> <JSON>"."""
    steps = {}
    for line in output.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3:
            steps.setdefault(parts[0], {})[parts[1]] = json.loads(parts[2])
    return steps


def key_values(output):
    """The "key=value" lines of a probe's output as a dictionary."""
    values = {}
    for line in output.splitlines():
        key, sep, value = line.partition("=")
        if sep:
            values[key.strip()] = value.strip()
    return values


def int_list(text):
    return [int(v) for v in text.split(",")] if text else []


class Checks:
    """Collects failed expectations and reports them all at the end."""

    def __init__(self):
        self.failures = []

    def equal(self, what, got, want):
        if got == want:
            return
        if isinstance(got, dict) and isinstance(want, dict):
            for key in sorted(set(got) | set(want)):
                if got.get(key) != want.get(key):
                    self.failures.append(f"{what}: [{key}] got {got.get(key)!r}, want {want.get(key)!r}")
        else:
            self.failures.append(f"{what}: got {got!r}, want {want!r}")

    def finish(self):
        for failure in self.failures:
            print("FAIL", failure)
        return 1 if self.failures else 0
