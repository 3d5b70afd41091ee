"""Runs a table of test cases in a Python test script: each case gives a list of problems, every
problem is printed, and the exit status says whether there was any."""
import sys


def run_table(cases, run_case):
    failures = []
    for case in cases:
        failures += run_case(*case)
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(cases)} cases, {len(failures)} failures")
    sys.exit(1 if failures else 0)
