"""The installed package, found under the prefix alone, runs the examples
with the plug-ins installed beside it (the compiled model's included) and
gives the installed ams-host's numbers (run by ctest):
    installed_package.py PREFIX DECK..."""
import os
import sys
import tempfile

import ams  # PYTHONPATH names the prefix's package folder
from conftest import assert_equals_host_files, run_host

prefix, decks = sys.argv[1], sys.argv[2:]
assert os.path.realpath(ams.__file__).startswith(os.path.realpath(prefix)), ams.__file__
models = [os.path.realpath(d) for d in ams.MODEL_DIRS]
assert models == [os.path.realpath(os.path.join(prefix, "lib", "ams-models"))], models
for deck in decks:
    with tempfile.TemporaryDirectory() as work:
        files = run_host(os.path.join(prefix, "bin", "ams-host"), deck, work)
    assert_equals_host_files(ams.run(deck), files, deck)
    print("installed ams gives the installed ams-host's numbers on", deck)
