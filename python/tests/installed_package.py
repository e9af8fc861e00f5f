"""The installed package, found under the prefix alone, runs a deck with the
plug-ins installed beside it (run by ctest): installed_package.py PREFIX DECK"""
import os
import sys

prefix, deck = sys.argv[1], sys.argv[2]
import ams  # noqa: E402  (PYTHONPATH names the prefix's package folder)

assert os.path.realpath(ams.__file__).startswith(os.path.realpath(prefix)), ams.__file__
models = [os.path.realpath(d) for d in ams.MODEL_DIRS]
assert models == [os.path.realpath(os.path.join(prefix, "lib", "ams-models"))], models
assert os.path.exists(os.path.join(models[0], "IDEAL-Q_TO_HEAT_FLOW.so"))
r = ams.run(deck)
assert len(r.tran["V(j)"]) > 100
print("installed ams runs", deck)
