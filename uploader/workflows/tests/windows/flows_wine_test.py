#!/usr/bin/env python3
"""The users' flows of the Windows program under wine64, one flow a run: the deployed program,
driven by the ui-script plugin (testsupport/uiscript), against the Linux simulators (the Windows
HW2Driver.dll reaches the HW2 simulator over loopback TCP, hmoordrv.dll the first-generation one
on a COM port that Wine maps to its pseudo-terminal) and the loopback analysis service over
HTTPS, whose authority the prefix's "ROOT" store trusts. Each flow is judged by the real parts:
the program's report lines, the service's record, the simulators' state, the files read back.

usage: flows_wine_test.py <flow> <deploy folder> <ui-script plugin root> <source folder>
                          <Linux build folder>
"""
import contextlib
import datetime
import os
import sqlite3
import subprocess
import sys
import tempfile
import threading
import zipfile

sys.path.insert(0, os.path.join(sys.argv[4], "testsupport", "windows"))
from linux_peers import (AnalysisService, HmoorSimulator, Hw2Simulator, VirtualDisplay,  # noqa: E402
                         make_authority, requests_of)
from program_run import (exit_code_in, kill_windows_program, program_command, program_env,  # noqa: E402
                         stored_options, windows_path)
from wine_harness import Checks, WinePrefix  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# Only a program that hangs meets this; every wait ends on the event it waits for.
PROGRAM_DEADLINE_S = 240

UPLOADED = "The measurements have been successfully uploaded to the server."
SERVICE_ERROR = "Error in connection with Havelmoor service."
SAVED = "The measurements have been successfully written to files."
SDF_UPLOADED = "SDF file sending is complete."
MULTI_SAVED = "The measurements of the selected devices have been successfully saved to the disk."
THREE_RECORDERS = "".join(f"""recorder {serial}
measurement id={i} beats=200 start=2024-03-05T{8 + i:02}:00:00 end=2024-03-05T{8 + i:02}:30:00
""" for i, serial in enumerate(("HWAAAA000001", "HWBBBB000002", "HWCCCC000003"), start=1))
HMOOR_COM = 5
HMOOR_RR = [812, 799, 845, 1020, 640, 777] * 40
# 2024-03-05 09:02:03 to 09:02:13 (second, minute, hour, day, month, weekday, year - 2000).
HMOOR_RECORDER = ["serial=4711", "user-name=Wine Tester",
                  f"measurement=03020905030224 13020905030224 {','.join(map(str, HMOOR_RR))}"]
# From the main window to the reader window's list of one recorder.
TO_THE_READER = "FormMain/ButtonSearchDevice;FormMain/ButtonUploadDevice"
# The list's logs all ticked, the erase box ticked, OK.
READ_AND_ERASE = "FormNewHartwatchReader/HVMCheckBoxDeleteLogs;FormNewHartwatchReader/HVMButtonOK"
# The main window shows no recorder once a flow has ended.
FLOW_ENDED = "text:FormMain/LabelDeviceSerial=-"
SERIAL = "HW2FLOW00001"
ERASE_QUESTION = "Preparing empties the memory of the connected device."
# The simulated recorder's battery is not full.
BATTERY_NOTICE = "The device is not fully charged."
# Names outside code page 1252 (Cyrillic) and outside 1251 (č); best fit's ".." and "/".
CYRILLIC = "\u0414\u043c\u0438\u0442\u0440\u0438\u0439"
CARON = "\u010coarvi"
FULLWIDTH_ESCAPE = "..\uff0f..\uff0f"
CP1251 = "ru_RU.UTF-8"
# Folders whose files' paths pass 260 characters.
LONG_FOLDER = [f"{CARON} {'d' * 60}"] * 4
# Two logs on 2024-01-01, 8-bit and 14-bit samples.
ONE_RECORDER = f"""recorder {SERIAL}
measurement id=1001 beats=200 width=8 start=2024-01-01T08:01:00 end=2024-01-01T09:01:00
measurement id=1002 beats=200 width=14 start=2024-01-01T11:01:00 end=2024-01-01T12:01:00
"""


class Program:
    """uploader.exe under wine64 with the ui-script plugin; its standard error is read as it
    comes, so a test waits for a report line rather than for a span of time."""

    def __init__(self, prefix, deploy, plugins, home, steps="", login="", extra_env=None, platform="offscreen"):
        env = program_env(prefix, plugins, home, steps, platform)
        env["ZEREDIRA_UI_SCRIPT_LOGIN"] = login
        env.update(extra_env or {})
        self.env = env
        self.lines = []
        self.changed = threading.Condition()
        self.exit_line = tempfile.TemporaryFile()
        self.process = subprocess.Popen(program_command(os.path.join(deploy, "uploader.exe"), env), env=env,
                                        stdin=subprocess.DEVNULL, stdout=self.exit_line, stderr=subprocess.PIPE)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.process.stderr:
            with self.changed:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\r\n"))
                self.changed.notify_all()
        with self.changed:
            self.changed.notify_all()

    def wait_for(self, text):
        """Waits until a line holds the text or the program's standard error ends; the line."""
        return self.wait_until(lambda line: text in line)

    def verdict(self):
        """Waits for the first message box or failed login the program shows: the flows below
        show one box, at their end, or a failure's."""
        return self.wait_until(lambda line: line.startswith("[") or (
            line.startswith("Login: ") and line not in ("Login: logged in", "Login: cancelled")))

    def wait_until(self, matches):
        with self.changed:
            self.changed.wait_for(lambda: self._find(matches) is not None or not self.reader.is_alive(),
                                  timeout=PROGRAM_DEADLINE_S)
            return self._find(matches)

    def _find(self, matches):
        return next((line for line in self.lines if matches(line)), None)

    def output(self):
        with self.changed:
            return "\n".join(self.lines)

    def exit_code(self):
        """The program's exit code once it has ended."""
        status = self.process.wait(timeout=PROGRAM_DEADLINE_S)
        self.exit_line.seek(0)
        return exit_code_in(self.exit_line.read().decode("utf-8", "replace"), status)

    def stop(self):
        if self.process.poll() is None and not kill_windows_program(self.env, "uploader.exe"):
            self.process.kill()
        self.process.wait()
        self.reader.join()
        self.exit_line.close()


class Flow:
    """What one flow runs in: a prefix that trusts the test's authority, a state folder with its
    options database, the loopback service and the simulators the flow asks for."""

    def __init__(self, folder, prefix, args, row):
        self.folder, self.prefix = folder, prefix
        self.platform = "windows" if row.windows_platform else "offscreen"
        hw2_config, hmoor_settings = row.hw2_config, row.hmoor_settings
        self.deploy, self.plugins, self.linux_build = args["deploy"], args["plugins"], args["linux_build"]
        self.home = os.path.join(folder, "home")
        ca, server = make_authority(folder)
        prefix.trust_authority(ca)
        self.service = AnalysisService(os.path.join(self.linux_build, "bin", "analysis-service"), folder,
                                       os.path.join(HERE, "flows-service-data.json"), server, row.faulted)
        self.hw2 = Hw2Simulator(os.path.join(self.linux_build, "bin", "hw2-simulator"), folder,
                                hw2_config) if hw2_config is not None else None
        self.hmoor = None
        if hmoor_settings is not None:
            self.hmoor = HmoorSimulator(os.path.join(self.linux_build, "simulators", "hmoor", "hmoor-sim"), folder,
                                        hmoor_settings)
            prefix.map_com_port(HMOOR_COM, self.hmoor.terminal)
            # The recorder's USB bridge as Windows lists it: its serial port, and the bridge's
            # device key naming that port.
            prefix.reg_add(r"HKLM\HARDWARE\DEVICEMAP\SERIALCOMM", rf"\Device\Serial{HMOOR_COM}", f"COM{HMOOR_COM}")
            prefix.reg_add(r"HKLM\SYSTEM\CurrentControlSet\Enum\USB\VID_10C4&PID_EA60\HV_0001", "FriendlyName",
                           f"Recorder bridge (COM{HMOOR_COM})")
        # The flow's latest program, whose output the run prints even when a check raises.
        self.last_program = None
        self.files_root = os.path.join(folder, "files")
        os.makedirs(self.files_root)
        # A first start makes the state folder as an installation's first start does (its
        # language and units boxes answered), then the options are set in its database.
        self.start_to_the_main_window()
        self.options = {
            "ApplicationLanguage": "1",
            "MeasurementUnits": "0",
            "NewServiceEndpointURL": self.service.address,
            "PersonalFileSystemRootDir": windows_path(self.files_root),
        }
        with contextlib.closing(sqlite3.connect(self.database())) as connection, connection:
            connection.executemany("INSERT OR REPLACE INTO Da_Option (OptionKey, OptionValue) VALUES (?, ?)",
                                   self.options.items())

    def database(self):
        return os.path.join(self.home, "Data", "havelmoor.ib")

    def strays(self):
        """Measurement files, and names that best fit makes of a typed or served name, outside the
        files root: a name that led out of its folder."""
        found = []
        for top, folders, files in os.walk(self.folder):
            if os.path.commonpath([top, self.files_root]) == self.files_root:
                continue
            found += [os.path.join(top, name) for name in folders + files
                      if name.endswith((".sdf", ".zip")) or name in ("esc", "typed-b") or name.startswith("typed-b_")]
        return found

    def start_to_the_main_window(self):
        """Starts the program without recorders, cancels the login and quits at the main window;
        (its exit code, whether the main window showed)."""
        program = Program(self.prefix, self.deploy, self.plugins, self.home, "FormLogin/ButtonCancel;quit:FormMain")
        code = program.exit_code()
        program.stop()
        return code, "ui-script: took quit:FormMain" in program.output()

    def program(self, steps="", login=""):
        """The program with the login answered ("cancel" or "name:password"); after a login the
        steps begin once the main window shows the user."""
        if ":" in login:
            steps = f"text:FormMain/LabelUsername={login.split(':')[0]};{steps}"
        env = {"HW2_SIMULATOR_SOCKET": self.hw2.port} if self.hw2 else {}
        if self.hmoor:
            # The driver's fixed waits after a clock change and an erase, shortened for the simulator.
            env["HMOORDRV_WAIT_SCALE"] = "0.01"
        self.last_program = Program(self.prefix, self.deploy, self.plugins, self.home, steps, login, env,
                                    self.platform)
        return self.last_program

    def stop_peers(self):
        """Stops the simulators and the service; (the service's record, the HW2 recorders' state
        or the first-generation recorder's commands)."""
        state = self.hw2.stop() if self.hw2 else self.hmoor.stop() if self.hmoor else None
        return self.service.stop(), state


def login_and_account(flow, checks):
    program = flow.program(login="demo:demo-password")
    main_window = program.wait_for("Main window:")
    program.stop()
    record, _ = flow.stop_peers()
    checks.equal("login: logged in", "Login: logged in" in program.output(), True)
    checks.equal("login: the account in the main window", main_window,
                 'Main window: user "demo", upload file offered')
    user_info = requests_of(record, "getUserInfo")
    checks.equal("login: account asked as demo", [(r["userName"], r["authenticated"]) for r in user_info][:1],
                 [("demo", True)])
    checks.equal("login: the password never shown", "demo-password" in program.output(), False)


def hw2_upload_then_erase(flow, checks):
    program = flow.program(login="plain:word", steps=f"{TO_THE_READER};{READ_AND_ERASE}")
    box = program.verdict()
    program.stop()
    record, state = flow.stop_peers()
    checks.equal("hw2 upload: uploaded", box, f"[Havelmoor Zeredira] {UPLOADED}")
    uploads = requests_of(record, "createMeasurements")
    checks.equal("hw2 upload: one upload as plain", [r["userName"] for r in uploads], ["plain"])
    stored = [(m["userId"], m["deviceName"], m["deviceMajorVersion"], len(m["series"])) for m in record["measurements"]]
    checks.equal("hw2 upload: stored", stored, [(2, SERIAL, 1, 3)] * 2)
    checks.equal("hw2 upload: the beats stored as read", [m["rr"] for m in record["measurements"]] == flow.hw2.beats(),
                 True)
    checks.equal("hw2 upload: erased after the upload", state["recorders"][0]["measurements"], [])


def hw2_upload_refused(flow, checks):
    """The service refuses the upload: the error is shown, and the recorder keeps its logs."""
    program = flow.program(login="plain:word", steps=f"{TO_THE_READER};{READ_AND_ERASE}")
    box = program.verdict()
    program.stop()
    record, state = flow.stop_peers()
    checks.equal("refused upload: the service's error shown", box is not None and SERVICE_ERROR in box, True)
    checks.equal("refused upload: sent once", len(requests_of(record, "createMeasurements")), 1)
    checks.equal("refused upload: nothing erased", state["recorders"][0]["measurements"], [1001, 1002])


def sdf_rr(path):
    """The beat intervals of an SDF file (its [CUSTOM1] section)."""
    with open(path, encoding="cp1252") as f:
        lines = [line.strip() for line in f]
    start = lines.index("[CUSTOM1]") + 1
    return [int(line) for line in lines[start:] if line and not line.startswith("[")]


def offline_save_then_upload(flow, checks, folder_parts=(), prefix="group_a"):
    """Logged out, the recorder's logs are saved as files and erased; later, logged in as the
    specialist, the saved SDF files (with their zipped acceleration companions) go to a person of
    the service. The files go into the files root's folder_parts under the typed prefix."""
    folder = os.path.join(flow.files_root, *folder_parts)
    target = os.path.join(folder, prefix)
    program = flow.program(login="cancel",
                           steps=f"{TO_THE_READER};{READ_AND_ERASE};file:{windows_path(target)};{FLOW_ENDED}")
    box = program.verdict()
    if box and SAVED in box:
        # The recorder is erased once the box is closed.
        program.wait_for(f"ui-script: took {FLOW_ENDED}")
    program.stop()
    checks.equal("offline save: saved", box, f"[Load from device] {SAVED}")
    saved = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    stamps = ["01_01_2024_08_01_00", "01_01_2024_11_01_00"]
    sdf_files = [os.path.join(folder, f"{prefix}_{stamp}.sdf") for stamp in stamps]
    checks.equal("offline save: files", saved,
                 [f"{prefix}_{stamp}{extension}" for stamp in stamps for extension in (".csv.zip", ".sdf")])
    checks.equal("offline save: nothing outside the chosen folder", flow.strays(), [])
    read_back = [sdf_rr(path) for path in sdf_files if os.path.exists(path)]
    checks.equal("offline save: the files read back to the beats", read_back == flow.hw2.beats(), True)
    if checks.failures:
        flow.stop_peers()
        return

    later = flow.program(login="demo:demo-password",
                         steps="FormMain/ButtonUploadFile;file:" + "|".join(map(windows_path, sdf_files)) +
                               ";tick:FormUserSelection/AdvStringGridUsers=anna@example.org;FormUserSelection/ButtonOK")
    box = later.verdict()
    later.stop()
    record, state = flow.stop_peers()
    checks.equal("offline save: erased after the save", state["recorders"][0]["measurements"], [])
    checks.equal("later upload: done", box, f"[Send SDF file] {SDF_UPLOADED}")
    checks.equal("later upload: sent as the specialist",
                 [r["userName"] for r in requests_of(record, "createMeasurements")], ["demo", "demo"])
    checks.equal("later upload: stored for the person", [m["userId"] for m in record["measurements"]], [10, 10])
    checks.equal("later upload: the beats of the files",
                 [m["rr"] for m in record["measurements"]] == flow.hw2.beats(), True)


def offline_save_named(folder_parts, prefix):
    def run(flow, checks):
        return offline_save_then_upload(flow, checks, folder_parts, prefix)

    return run


def backup_named(username, look_alike=None, folder=None):
    """A user whose name a code page lacks or would turn into a separator reads and uploads the
    recorder: the backup goes into that user's own folder under the files root (named folder,
    else as the user), never into the folder of a look-alike name (made beforehand), never
    outside the files root."""

    def run(flow, checks):
        program_root = os.path.join(flow.files_root, "Havelmoor Zeredira")
        if look_alike:
            os.makedirs(os.path.join(program_root, look_alike, "Loaded RR files"))
        program = flow.program(login=f"{username}:word", steps=f"{TO_THE_READER};{READ_AND_ERASE}")
        box = program.verdict()
        program.stop()
        flow.stop_peers()
        what = f"backup of {username}"
        checks.equal(f"{what}: uploaded", box, f"[Havelmoor Zeredira] {UPLOADED}")
        own = os.path.join(program_root, folder or username, "Loaded RR files")
        backups = sorted(os.listdir(own)) if os.path.isdir(own) else []
        checks.equal(f"{what}: two logs backed up in the user's folder",
                     len([name for name in backups if name.endswith(".sdf")]), 2)
        users = sorted(os.listdir(program_root)) if os.path.isdir(program_root) else None
        checks.equal(f"{what}: the user folders", users, sorted(filter(None, [folder or username, look_alike])))
        if look_alike:
            checks.equal(f"{what}: the look-alike's folder untouched",
                         os.listdir(os.path.join(program_root, look_alike, "Loaded RR files")), [])
        checks.equal(f"{what}: nothing beside the program's folder", os.listdir(flow.files_root),
                     ["Havelmoor Zeredira"])
        checks.equal(f"{what}: nothing outside the files root", flow.strays(), [])

    return run


def write_hvx(path, xml):
    """An HVX file: a zip archive holding data.xml."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("data.xml", xml)


def hvx_import(flow, checks, folder_name=""):
    """The specialist imports an HVX file whose person the service knows (Anna, by her name and
    birth date): her measurement and its marker go to her. The file lies in the files root's
    folder_name; it is extracted into the user's temporary folder."""
    folder = os.path.join(flow.files_root, folder_name)
    os.makedirs(folder, exist_ok=True)
    hvx = os.path.join(folder, "persons.hvx")
    write_hvx(hvx, '<?xml version="1.0" encoding="UTF-8"?>\n<Hvx>\n<Person><PersonBackgroundInfo>'
                   "<Firstname>Anna</Firstname><Lastname>Äijälä</Lastname><Gender>female</Gender>"
                   "<DateOfBirth>01.01.1980</DateOfBirth></PersonBackgroundInfo><Measurement><MeasurementInfo>"
                   "<StartDate>11.09.2015</StartDate><StartTime>07:05:30</StartTime></MeasurementInfo>"
                   + "<RR>800</RR>" * 200 + "<Marker><Name>Nap</Name><Position>60</Position></Marker>"
                   "</Measurement></Person>\n</Hvx>\n")
    program = flow.program(login="demo:demo-password",
                           steps=f"FormMain/ButtonUploadFile;file:{windows_path(hvx)};"
                                 "text:FormHvxReader/AdvStringGridUsers=Selected person: Anna Äijälä;"
                                 "FormHvxReader/ButtonOK")
    box = program.verdict()
    program.stop()
    record, _ = flow.stop_peers()
    checks.equal("hvx import: uploaded", box, f"[Send HVX file] {UPLOADED}")
    checks.equal("hvx import: the calls", [r["operation"] for r in record["requests"]
                                           if r["operation"] in ("createMeasurements", "updateJournalMarkers")],
                 ["createMeasurements", "updateJournalMarkers"])
    checks.equal("hvx import: stored for Anna", [(m["userId"], m["rr"]) for m in record["measurements"]],
                 [(10, [800] * 200)])


def hvx_import_from(folder_name):
    def run(flow, checks):
        return hvx_import(flow, checks, folder_name)

    return run


def multi_device_load(flow, checks):
    """Logged out, three recorders: the set-up lists them all, and OK saves each one's log into
    the files root under the default name."""
    program = flow.program(login="cancel", steps="FormMain/ButtonSearchDevice;FormMain/ButtonUploadDevice;"
                                                 "text:FormMultiLoadOffline/TheGrid=HWCCCC000003;"
                                                 "FormMultiLoadOffline/ButtonOK")
    box = program.verdict()
    program.stop()
    record, _ = flow.stop_peers()
    checks.equal("multi-device load: saved", box, f"[Save measurements to disk] {MULTI_SAVED}")
    stamps = [f"05_03_2024_{hour}_00_00" for hour in ("09", "10", "11")]
    read_back = []
    for stamp in stamps:
        base = os.path.join(flow.files_root, f"firstname_lastname_{stamp}")
        checks.equal(f"multi-device load: {stamp} accelerations saved", os.path.exists(base + ".csv.zip"), True)
        read_back.append(sdf_rr(base + ".sdf") if os.path.exists(base + ".sdf") else None)
    checks.equal("multi-device load: the files read back to the beats",
                 read_back == [flow.hw2.beats(recorder)[0] for recorder in range(3)], True)
    checks.equal("multi-device load: nothing sent", record["requests"], [])


def first_generation_upload(flow, checks):
    """A first-generation recorder through hmoordrv.dll on COM5, which Wine maps to the
    simulator's pseudo-terminal: read, uploaded, then erased."""
    program = flow.program(login="plain:word",
                           steps=f"{TO_THE_READER};FormHartwatchReader/HVMCheckBoxDeleteLogs;"
                                 "FormHartwatchReader/HVMButtonOK")
    box = program.verdict()
    program.stop()
    record, commands = flow.stop_peers()
    checks.equal("first generation: uploaded", box, f"[Havelmoor Zeredira] {UPLOADED}")
    checks.equal("first generation: one upload as plain",
                 [r["userName"] for r in requests_of(record, "createMeasurements")], ["plain"])
    checks.equal("first generation: stored", [m["userId"] for m in record["measurements"]], [2])
    checks.equal("first generation: the beats stored as read",
                 [m["rr"] for m in record["measurements"]] == [HMOOR_RR], True)
    checks.equal("first generation: erased", "CGERASE" in commands, True)


class EndRequest:
    """How Windows asks the program to end: the command run in the prefix, and whether the
    application object's end is reported ("open at the end") after the orderly shutdown. At the
    session's end the process ends in its answer to WM_ENDSESSION once the shutdown is done, with
    the shutdown's exit code; ended by the system instead it would exit -9, by its deadline 1."""

    def __init__(self, name, command, end_report):
        self.name, self.command, self.end_report = name, command, end_report


# taskkill without /f sends WM_CLOSE to the program's windows.
WINDOW_CLOSED = EndRequest("window closed", ("taskkill", "/im", "uploader.exe"), end_report=True)
# The session's end (WM_QUERYENDSESSION, WM_ENDSESSION); the system then ends the processes.
SESSION_ENDED = EndRequest("session ended", ("wineboot", "--end-session"), end_report=False)


def ended_during_read(request):
    """While the reader window holds the recorder, Windows asks the program to end: it ends in
    order with exit code 0, nothing is erased or sent, and its next start reaches the main window
    with its options and leaves no part of a file in the files root."""

    def run(flow, checks):
        program = flow.program(login="cancel", steps=TO_THE_READER)
        shown = program.wait_for("ui-script: shown FormNewHartwatchReader")
        flow.prefix.run(*request.command)
        code = program.exit_code()
        program.stop()
        print(f"{request.name}: the program exited with {code}")
        next_code, main_window = flow.start_to_the_main_window()
        record, state = flow.stop_peers()
        what = request.name
        checks.equal(f"{what}: reader shown", shown is not None, True)
        checks.equal(f"{what}: exit code", code, 0)
        if request.end_report:
            checks.equal(f"{what}: orderly shutdown",
                         program.wait_for("ui-script: open at the end:") is not None, True)
        checks.equal(f"{what}: nothing erased", state["recorders"][0]["measurements"], [1001, 1002])
        checks.equal(f"{what}: nothing sent", record["requests"], [])
        checks.equal(f"{what}: the next start reaches the main window", (next_code, main_window), (0, True))
        stored = stored_options(flow.database())
        checks.equal(f"{what}: the options kept", {key: stored.get(key) for key in flow.options}, flow.options)
        checks.equal(f"{what}: nothing left in the files root", os.listdir(flow.files_root), [])

    return run


def project_preparation(flow, checks):
    """The specialist prepares the recorder for the one member of a project group: the group and
    its member ticked, the erase question answered Yes, the group's continuation closed. The
    recorder is erased with its clock set, and the service holds the recorder for the member's
    assessment."""
    before = datetime.datetime.now().replace(microsecond=0)
    program = flow.program(login="demo:demo-password",
                           steps="FormMain/ButtonSearchDevice;FormMain/ButtonPrepareDevice;"
                                 "page:FormPrepareDevices/PageControl=1;"
                                 "tick:FormPrepareDevices/AdvStringGridGroups=Spring team;FormPrepareDevices/ButtonNext;"
                                 f"tick:FormPrepareDevices/AdvStringGridGroupMembers=BB-2;answer:Yes={ERASE_QUESTION};"
                                 f"FormPrepareDevices/ButtonNext;FormProjectGroupPreparation/ButtonClose;{FLOW_ENDED}")
    program.wait_until(lambda line: line == f"ui-script: took {FLOW_ENDED}" or (
        line.startswith("[") and ERASE_QUESTION not in line and BATTERY_NOTICE not in line))
    after = datetime.datetime.now()
    program.stop()
    record, state = flow.stop_peers()
    boxes = [line for line in program.output().splitlines() if line.startswith("[")]
    checks.equal("preparation: the erase question, then the battery notice",
                 [(ERASE_QUESTION in line, BATTERY_NOTICE in line) for line in boxes], [(True, False), (False, True)])
    checks.equal("preparation: answered Yes", f"ui-script: answered Yes {ERASE_QUESTION}" in program.output(), True)
    checks.equal("preparation: the group's continuation shown",
                 "ui-script: shown FormProjectGroupPreparation" in program.output(), True)
    recorder = state["recorders"][0]
    checks.equal("preparation: erased", recorder["measurements"], [])
    year, month, day, hour, minute, second = recorder["clock"]
    clock = datetime.datetime(2000 + year, month, day, hour, minute, second)
    checks.equal("preparation: the clock set during the run", before <= clock <= after, True)
    reserved = requests_of(record, "setAssessmentDevice")
    checks.equal("preparation: the recorder reserved for the member's assessment",
                 [SERIAL in r["body"] and ">700<" in r["body"] for r in reserved], [True])


class Row:
    """A flow and what it runs against: the HW2 simulator's recorders, the first-generation
    recorder's settings, the service's operations that fail, Qt's windows platform on a virtual
    display (real Windows windows)."""

    def __init__(self, run, hw2_config=None, hmoor_settings=None, faulted=(), windows_platform=False,
                 locale="C.UTF-8", user=None):
        self.run, self.hw2_config, self.hmoor_settings = run, hw2_config, hmoor_settings
        self.faulted, self.windows_platform = faulted, windows_platform
        # The prefix's code page (C.UTF-8: 1252; ru_RU.UTF-8: 1251) and the user the program runs
        # as, whose name its profile and temporary folders carry.
        self.locale, self.user = locale, user


FLOWS = {
    "login": Row(login_and_account),
    "hw2_upload": Row(hw2_upload_then_erase, ONE_RECORDER),
    "hw2_upload_refused": Row(hw2_upload_refused, ONE_RECORDER, faulted=("createMeasurements",)),
    "offline_save": Row(offline_save_then_upload, ONE_RECORDER),
    "multi_device_load": Row(multi_device_load, THREE_RECORDERS),
    "hvx_import": Row(hvx_import),
    "first_generation_upload": Row(first_generation_upload, hmoor_settings=HMOOR_RECORDER),
    "window_closed_during_read": Row(ended_during_read(WINDOW_CLOSED), ONE_RECORDER, windows_platform=True),
    "session_ended_during_read": Row(ended_during_read(SESSION_ENDED), ONE_RECORDER, windows_platform=True),
    "project_preparation": Row(project_preparation, ONE_RECORDER),
    # Names outside the prefix's code page, or that best fit would turn into a separator, in
    # every flow that writes or reads files: they reach the system whole.
    "backup_names_1252": Row(backup_named("\u010coarvi \u00c1ilu", "Coarvi \u00c1ilu"), ONE_RECORDER,
                             user=CYRILLIC),
    "backup_cyrillic_1252": Row(backup_named(CYRILLIC), ONE_RECORDER, user=CYRILLIC),
    "backup_names_1251": Row(backup_named("\u010coarvi \u00c1ilu x", "Coarvi Ailu x"), ONE_RECORDER,
                             locale=CP1251, user=CARON),
    "backup_separator_look_alike_1251": Row(backup_named(FULLWIDTH_ESCAPE + "esc"), ONE_RECORDER,
                                            locale=CP1251, user=CARON),
    # A name Windows would shorten: another person's folder ("Aho") stays untouched; the account,
    # known by name alone, gets "User 0" and its name's digest (FNV-1a of its UTF-8).
    "backup_trailing_dot": Row(backup_named("Aho.", "Aho", folder="User 0 26705c8ad6516ad5"), ONE_RECORDER),
    "offline_save_1251": Row(offline_save_named([CARON], CYRILLIC), ONE_RECORDER, locale=CP1251,
                             user=CARON),
    "offline_save_long_path_1252": Row(offline_save_named(LONG_FOLDER, FULLWIDTH_ESCAPE + "typed-b"), ONE_RECORDER,
                                       user=CYRILLIC),
    "hvx_import_1251": Row(hvx_import_from(CARON + " \u00c1ilu"), locale=CP1251, user=CARON),
    "hvx_import_1252": Row(hvx_import_from(CYRILLIC), user=CYRILLIC),
}


def main():
    name = sys.argv[1]
    args = {"deploy": sys.argv[2], "plugins": sys.argv[3], "linux_build": sys.argv[5]}
    row = FLOWS[name]
    checks = Checks()
    with contextlib.ExitStack() as stack:
        wine_env = {}
        if row.windows_platform:
            display = VirtualDisplay()
            stack.callback(display.stop)
            wine_env["DISPLAY"] = display.display
        folder = stack.enter_context(tempfile.TemporaryDirectory())
        prefix = stack.enter_context(WinePrefix(wine_env, locale=row.locale, user=row.user))
        flow = Flow(folder, prefix, args, row)
        try:
            row.run(flow, checks)
        finally:
            flow.stop_peers()
            if flow.last_program:
                print(flow.last_program.output()[-8000:])
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
