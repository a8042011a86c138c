#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Validates the sample files and the table of check cases against the JSON
Schemas with a real validator, and holds navconf check to the same verdict
on every case: a file is valid against its schema exactly where check finds
nothing in it.

    schema_test.py NAVCONF SCHEMA_DIR SAMPLE_DIR CASES_JSON
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

import jsonschema


class RepeatedName(ValueError):
    pass


def refuse_repeats(pairs):
    # JSON Schema sees the value that a JSON parser keeps of a name given
    # twice, so the repeat itself is caught while reading, as editors do.
    names = [name for name, _ in pairs]
    for name in names:
        if names.count(name) > 1:
            raise RepeatedName('"%s" is given more than once' % name)
    return dict(pairs)


def schema_errors(validator, text):
    """Why the text is not valid against the schema; empty where it is."""
    try:
        document = json.loads(text, object_pairs_hook=refuse_repeats)
    except ValueError as error:  # a JSON error, or a repeated name
        return [str(error)]
    except RecursionError:  # nested more deeply than Python's reader goes
        return ["nested too deeply to read"]
    return [error.message for error in validator.iter_errors(document)]


def run_check(navconf, samples, name, text, leaks_in_qt):
    """navconf check's exit status and output, with the file holding text
    and the other file the sample."""
    with tempfile.TemporaryDirectory() as top:
        os.makedirs(os.path.join(top, "app", "bin"))
        model = os.path.join(top, "data", "model")
        os.makedirs(model)
        program = os.path.join(top, "app", "bin", "navconf")
        shutil.copy(navconf, program)
        for sample in ("ButtonGroupWidget.json", "NavigationWidget.json"):
            shutil.copy(os.path.join(samples, sample), model)
        with open(os.path.join(model, name), "w", encoding="utf-8") as file:
            file.write(text)
        environment = dict(os.environ)
        if leaks_in_qt:
            environment["ASAN_OPTIONS"] = "detect_leaks=0"
        done = subprocess.run([program, "check"], capture_output=True, text=True,
                              env=environment, timeout=60)
        return done.returncode, done.stdout + done.stderr


def main():
    navconf, schema_dir, samples, cases_file = sys.argv[1:5]
    validators = {}
    for name in ("ButtonGroupWidget.json", "NavigationWidget.json"):
        with open(os.path.join(schema_dir, name.replace(".json", ".schema.json")),
                  encoding="utf-8") as file:
            schema = json.load(file)
        jsonschema.Draft202012Validator.check_schema(schema)
        validators[name] = jsonschema.Draft202012Validator(schema)

    passed = failed = 0

    def verdict(label, ok, detail):
        nonlocal passed, failed
        if ok:
            passed += 1
        else:
            failed += 1
            print("FAILED: %s: %s" % (label, detail))

    for name, validator in validators.items():
        with open(os.path.join(samples, name), encoding="utf-8") as file:
            errors = schema_errors(validator, file.read())
        verdict("sample " + name, not errors, errors)

    with open(cases_file, encoding="utf-8") as file:
        cases = json.load(file)["cases"]
    for case in cases:
        text = "\n".join(case["lines"]) + "\n"
        loads_as_written = not case["expect"]
        errors = schema_errors(validators[case["file"]], text)
        verdict(case["name"] + " (schema)", (not errors) == loads_as_written,
                "expected %s, the schema says %s" % (
                    "valid" if loads_as_written else "invalid", errors or "valid"))
        status, output = run_check(navconf, samples, case["file"], text,
                                   case.get("qtLeaks", False))
        verdict(case["name"] + " (check)", status == (0 if loads_as_written else 1),
                "navconf check exited %d:\n%s" % (status, output))

    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
