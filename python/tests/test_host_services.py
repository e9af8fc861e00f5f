"""A plug-in in the Python process calls the host's services, as in
ams-host, even where the interpreter brought a function of the same name
first (the math library's cbrt)."""
import os

import pytest

import ams
from conftest import run_host

# glibc's cbrt is one ulp above the correctly rounded root here
X = float.fromhex("0x1.90975fbde15bp-1")
ROOT = float.fromhex("0x1.d7c9cc9e6e063p-1")
DECK = f"""cube root probe
V1 x 0 {X!r}
N1 0 out CUBE_ROOT_PROBE k=1 q=V(x)
R1 out 0 1
.print N1.through
.op
"""


@pytest.fixture(scope="module")
def models():
    folder = os.environ.get("AMS_TEST_MODELS")
    if not folder:
        pytest.skip("AMS_TEST_MODELS names no folder of test models")
    return folder


def test_plugin_cbrt_is_the_hosts(models, host, tmp_path):
    deck = tmp_path / "probe.cir"
    deck.write_text(DECK)
    cli = run_host(host, deck, tmp_path, "--models", models)["single"]["N1.through"][0]
    python = ams.run(deck, models=models).op["N1.through"]
    assert (python.hex(), cli.hex()) == (ROOT.hex(), ROOT.hex())
