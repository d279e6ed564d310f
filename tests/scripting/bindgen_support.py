"""What the generator's tests share: running it on a fixture folder and reading what it wrote.

The tests are run as `<test>.py <bindgen.py> <fixtures folder>`.
"""
import os
import subprocess
import sys
import tempfile

BINDGEN, FIXTURES = sys.argv[1], sys.argv[2]


def run(case, out):
    return subprocess.run([sys.executable, BINDGEN, os.path.join(FIXTURES, case), out],
                          capture_output=True, text=True)


def generated(case, out, name="t_functions.cpp"):
    result = run(case, out)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    with open(os.path.join(out, name)) as f:
        return f.read()


def expect_refusals(test, cases, written="t_functions.cpp"):
    """Each broken fixture fails with its message and writes nothing."""
    for case, message in cases:
        with test.subTest(case=case), tempfile.TemporaryDirectory() as out:
            result = run(case, out)
            test.assertEqual(result.returncode, 1, result.stderr)
            test.assertIn("bindgen: error: " + message, result.stderr)
            test.assertFalse(os.path.exists(os.path.join(out, written)))


def prototype_compiles(case, native, header, pointer):
    """Whether the declared prototype of the generated `native` (its `using Prototype` line and the constant
    `pointer` naming the function through it) compiles against the real header."""
    import re

    with tempfile.TemporaryDirectory() as out:
        text = generated(case, out)
        body = text[text.index("%s(JSContext" % native):]
        lines = re.findall(r"^    (using Prototype = .*;|constexpr Prototype %s = .*;)$" % pointer, body, re.M)[:2]
        source = os.path.join(out, "probe.cpp")
        with open(source, "w") as f:
            f.write("#include <%s>\nvoid probe() {\n%s\n(void)%s;\n}\n" % (header, "\n".join(lines), pointer))
        return subprocess.run(["c++", "-std=c++17", "-fsyntax-only", source], capture_output=True).returncode == 0
