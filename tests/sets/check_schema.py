#!/usr/bin/python3
"""The set file's JSON Schema and Dovrane's reader agree.

Every file under CASES/good must be valid for the schema and read without an
error by `dovrane-stage check` (warnings are fine); every file under CASES/bad
must be invalid for the schema and read with an error. The files under
CASES/beyond-schema hold what a schema cannot say (a band whose low end is
above its high end): valid for the schema, an error for the reader. The
example set files given after the cases must be good.

Usage: check_schema.py DOVRANE_STAGE SCHEMA CASES [SET_FILE...]
"""

import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

import jsonschema


def strict_json(text):
    # NaN and Infinity are not JSON: Qt's parser refuses them, and so does
    # this one.
    def refuse(name):
        raise ValueError(f"{name} is not JSON")

    return json.loads(text, parse_constant=refuse)


def schema_says(validator, path):
    """None when the file is valid for the schema, else why not."""
    try:
        instance = strict_json(path.read_text(encoding="utf-8"))
    except ValueError as e:
        return f"not JSON: {e}"
    errors = sorted(validator.iter_errors(instance), key=lambda e: list(e.path))
    return None if not errors else errors[0].message


def reader_says(tool, path):
    """The reader's errors for the file, as check --json gives them."""
    with tempfile.TemporaryDirectory() as folder:
        set_file = pathlib.Path(folder) / "dovrane-set.json"
        shutil.copyfile(path, set_file)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
        run = subprocess.run([tool, "check", "--json", "--fail-on", "error", str(set_file)],
                             capture_output=True, text=True, env=env, timeout=60)
    if run.returncode not in (0, 1) or run.stderr:
        raise RuntimeError(f"{path}: check ended with {run.returncode}: {run.stderr}")
    report = json.loads(run.stdout)
    errors = [d["message"] for d in report["diagnostics"] if d["severity"] == "error"]
    if bool(errors) != (run.returncode == 1):
        raise RuntimeError(f"{path}: exit status {run.returncode} with errors {errors}")
    return errors


def main():
    tool, schema_path, cases = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    examples = [pathlib.Path(p) for p in sys.argv[4:]]
    schema = json.loads(schema_path.read_text(encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    expected = [(p, "good") for p in sorted((cases / "good").glob("*.json"))]
    expected += [(p, "good") for p in examples]
    expected += [(p, "bad") for p in sorted((cases / "bad").glob("*.json"))]
    expected += [(p, "beyond") for p in sorted((cases / "beyond-schema").glob("*.json"))]
    failures = []
    counts = {"good": 0, "bad": 0, "beyond": 0}
    for path, kind in expected:
        schema_problem = schema_says(validator, path)
        reader_errors = reader_says(tool, path)
        schema_valid = schema_problem is None
        reader_valid = not reader_errors
        wanted_schema = kind in ("good", "beyond")
        wanted_reader = kind == "good"
        if schema_valid != wanted_schema or reader_valid != wanted_reader:
            failures.append(f"{path} ({kind}): schema {'valid' if schema_valid else schema_problem}"
                            f"; reader {'valid' if reader_valid else reader_errors}")
        counts[kind] += 1
    for f in failures:
        print("FAIL:", f)
    print(f"{counts['good']} good, {counts['bad']} bad and {counts['beyond']} beyond the schema: "
          f"{len(failures)} disagree")
    if not counts["good"] or not counts["bad"]:
        print("FAIL: no cases found")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
