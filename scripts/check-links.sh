#!/usr/bin/env bash
# Checks the layering: the program's folders include each other without a cycle, and, as the
# linker sees it, the lower areas' libraries and the tests of logic that needs no window,
# database, download or keyring link none of Firebird, libcurl, Qt Widgets or the keyring. Walks the dependency graph of `cmake --graphviz` from a throw-away configure,
# through the private dependencies of static libraries too (they are linked where those are).
set -euo pipefail
cd "$(dirname "$0")/.."

# The program's folders include each other without a cycle.
python3 scripts/check-include-layers.py uploader

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S . -B "$work/build" -G Ninja -DZEREDIRA_BUILD_TESTS=ON --graphviz="$work/deps.dot" >/dev/null

python3 - "$work/deps.dot" <<'PYTHON'
import re, sys

libraries = """
uploader_common
uploader_texts
uploader_records
uploader_recorders
uploader_files
sdfupload_logic
uploader_soap
uploader_webservice
series_encoding
uploader_service_failure_text
uploader_accounts_logic
uploader_people_logic
uploader_windows_logic
uploader_workflows_logic
upload_logic
single_flows_logic
reading_facade
reading_hw2_logic
reading_gen1_logic
zeredira_platform_core
zeredira_vcl_core
hw2_core
hmoordrv_core
plugin_core
uploader_configuration_logic
uploader_preparation_logic
multiload_logic
multiload_services
hvximport_logic
""".split()
# Tests by name: the shell's logic, the record, merge and device tests, the files, SOAP and
# web-service tests, the account flows, the workflow and reading rules, the platform core, both
# drivers and the plug-in. One name (or name prefix) per line.
test_prefixes = """
number_text
tcommon
hvm_debug
localization_handler
text_table
options_editor
ibi_data_element
data_merger
recorder_
files_
sdf_upload_logic
soap_
webservice_
account_flow
people_logic
workflows_logic
upload_logic
single_flows_logic
reading_facade
reading_driver
reading_hw2_logic
reading_gen1_logic
platform_core
hw2_
hmoordrv_
hmoor_sim
analysis_service
plugin_logic
pluginkit
preparation_logic
preparation_device
multiload_logic
multiload_run
hvximport_logic
""".split()
tests = re.compile("^(" + "|".join(test_prefixes) + ")")
forbidden = re.compile(r"fbclient|CURL::libcurl|Qt6::Widgets|Qt6Keychain")

nodes, shapes, edges = {}, {}, {}
for line in open(sys.argv[1], encoding="utf-8"):
    if m := re.match(r'\s*"(\w+)" \[ label = "([^"]*)", shape = (\w+)', line):
        nodes[m[1]] = m[2].split("\\n")[0]
        shapes[m[1]] = m[3]
    elif m := re.match(r'\s*"(\w+)" -> "(\w+)"( \[ style = dotted \])?', line):
        edges.setdefault(m[1], []).append((m[2], bool(m[3])))

def linked(start):
    seen, stack = set(), [start]
    while stack:
        node = stack.pop()
        for target, private in edges.get(node, []):
            # A shared library keeps its private dependencies to itself.
            if private and shapes[node] == "doubleoctagon" and node != start:
                continue
            if target not in seen:
                seen.add(target)
                stack.append(target)
    return {nodes[n] for n in seen}

ids = {label: node for node, label in nodes.items()}
names = libraries + sorted(n for n in ids if tests.match(n) and shapes[ids[n]] == "egg")
failures = 0
for name in names:
    if name not in ids:
        print(f"no such target: {name}")
        failures += 1
    elif bad := sorted(l for l in linked(ids[name]) if forbidden.search(l)):
        print(f"{name} links: {', '.join(bad)}")
        failures += 1
if failures:
    sys.exit(1)
print(f"{len(names)} libraries and tests link none of Firebird, libcurl, Qt Widgets or the keyring")
PYTHON
