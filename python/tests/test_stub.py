# The type stub python/vrl.pyi against the module built: every public name
# of the module (its functions, classes and constants) is in the stub and
# every name the stub gives is in the module; so is every public member of
# each class, the attributes vrl.Error carries among them, and the
# special methods the stub names exist. The stub's type aliases (a plain
# assignment at its top level, as Float32Array = ...) are its own helpers.
import ast
import pathlib

import pytest

import vrl
from conftest import SOURCE

STUB = ast.parse((SOURCE / "python" / "vrl.pyi").read_text(encoding="utf-8"))


def public(name):
    return not name.startswith("_")


def stub_members(node):
    """The names a class or module body of the stub declares: its
    functions, classes and annotated names."""
    names = set()
    for item in node.body:
        if isinstance(item, (ast.FunctionDef, ast.ClassDef)):
            names.add(item.name)
        elif isinstance(item, ast.AnnAssign) and isinstance(item.target, ast.Name):
            names.add(item.target.id)
    return names


STUB_CLASSES = {item.name: item for item in STUB.body if isinstance(item, ast.ClassDef)}
# A module built without the tuner (-DVRL_BUILD_TUNE=OFF) has tune(), which
# says so, and no vrl.Tuning.
WITHOUT_TUNER = set() if hasattr(vrl, "Tuning") else {"Tuning"}


def raised_error():
    with pytest.raises(vrl.Error) as caught:
        vrl.Description.from_text("not a description", "x.dat")
    return caught.value


def module_members(name):
    """The public members of the module's class name; for vrl.Error the
    attributes a raised one carries."""
    cls = getattr(vrl, name)
    if name == "Error":
        error = raised_error()
        return {n for n in vars(error) if public(n)}
    return {n for n in vars(cls) if public(n)}


def test_the_module_and_the_stub_name_the_same_things():
    in_module = {n for n in dir(vrl) if public(n)} | {"__version__"}
    in_stub = stub_members(STUB) - WITHOUT_TUNER
    assert sorted(in_module - in_stub) == [], "in the module, missing from vrl.pyi"
    assert sorted(in_stub - in_module) == [], "in vrl.pyi, missing from the module"


@pytest.mark.parametrize("name", sorted(set(STUB_CLASSES) - WITHOUT_TUNER))
def test_each_class_has_the_members_of_its_stub(name):
    declared = stub_members(STUB_CLASSES[name])
    assert sorted(module_members(name) - {n for n in declared if public(n)}) == [], (
        f"members of vrl.{name} missing from vrl.pyi")
    cls = getattr(vrl, name)
    probe = raised_error() if name == "Error" else cls
    missing = sorted(n for n in declared if not hasattr(probe, n))
    assert missing == [], f"vrl.pyi gives vrl.{name} members the module does not have"

