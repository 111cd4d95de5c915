# Type stub of the Python module vrl (built from module.cc and the files of its areas).
import os
from typing import Any, ClassVar, Dict, Iterable, List, Mapping, Optional, Sequence, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str
MAX_HOLES: int
MAX_DEGREES: int

Float32Array = npt.NDArray[np.float32]
Int32Array = npt.NDArray[np.int32]
RealLike = Union[float, int, np.floating, np.integer]
PathLike = Union[str, os.PathLike[str]]
TargetsLike = Union[None, "Targets", PathLike]  # a str is always a path
NumberLike = Union[float, int, str]  # a text as vrl-tune's command line takes it
Bounds = Union[
    None,
    Mapping[str, Tuple[NumberLike, NumberLike]],
    Sequence[Union[str, Tuple[str, NumberLike, NumberLike], Tuple[str, Tuple[NumberLike, NumberLike]]]],
]
Drills = Union[None, float, int, str, os.PathLike[str], Sequence[float]]

class Error(ValueError):
    stream: str
    line: int
    kind: str

class Note:
    degree: int
    name: str  # the note aimed at, as vrl --json names it
    scale_name: str
    oref: np.float32
    otube: np.float32
    target_hz: np.float32
    sounding_hz: np.float32
    cents: np.float32
    sjus: np.float32
    dlemb: np.float32
    lemb: np.float32
    zeros: Float32Array
    warning: Optional[str]
    warnings: List[str]
    described: Dict[str, Any]  # the plain run's choice: otube, sounding_hz, cents, sjus, zeros, warning, pole
    open: npt.NDArray[np.bool_]
    lcorrige: Float32Array
    sweep: Optional[Float32Array]
    target_used_hz: np.float32
    target_source: str  # 'scale', 'file' or 'temperament'
    target_cents: np.float32
    weight: np.float32

class Targets:
    @staticmethod
    def from_file(path: PathLike) -> Targets: ...
    @staticmethod
    def from_text(text: Union[str, bytes], name: str = "targets.csv") -> Targets: ...
    @property
    def name(self) -> str: ...
    def __len__(self) -> int: ...

class PlausibilityWarning:
    @property
    def file(self) -> str: ...
    @property
    def line(self) -> int: ...
    @property
    def message(self) -> str: ...

class Description:
    @staticmethod
    def from_file(path: PathLike) -> Description: ...
    @staticmethod
    def from_text(text: Union[str, bytes], name: str = "vrl.dat") -> Description: ...
    @property
    def name(self) -> str: ...
    @property
    def title(self) -> str: ...
    @property
    def LIGNE(self) -> str: ...
    def copy(self) -> Description: ...
    def __copy__(self) -> Description: ...
    def __deepcopy__(self, memo: object) -> Description: ...
    def text(self) -> str: ...
    def write(self, path: str) -> None: ...
    RHO: RealLike
    GAMMA: RealLike
    PATM: RealLike
    RESERVE: Float32Array
    VINT: RealLike
    NTROU: int
    DTROU: Float32Array
    LBRUTE: Float32Array
    KTROU: Int32Array
    RREF: Float32Array
    DIAPAS: RealLike
    NTESS: int
    IDECAL: int
    DOIGTE: Int32Array
    DCOL: RealLike
    LCOL: RealLike
    DLEMB0: RealLike
    SEMB: RealLike
    IANCHE: int
    GAIN: RealLike
    PHASE: RealLike
    BJET: RealLike
    LJET: RealLike
    KJET: RealLike
    HJET: RealLike
    VJET: RealLike
    DVJET: RealLike
    LEVRES: RealLike
    PAREMB: RealLike

class Variants:
    # evaluate_many(base, values): one row per variant, one column per note.
    cents: Float32Array  # variants x notes; against the targets when given (NaN: no mode)
    sounding_hz: Float32Array  # variants x notes (NaN: no mode)
    warning: npt.NDArray[np.uint8]  # variants x notes: codes, named by WARNINGS
    degrees: Int32Array  # the degree of each column
    WARNINGS: ClassVar[Tuple[Optional[str], ...]]  # (None, 'target_below_first_mode', 'target_above_last_mode', 'no_mode')
    def __len__(self) -> int: ...

class Tuning:
    @property
    def description(self) -> Description: ...
    @property
    def varied(self) -> list[str]: ...
    @property
    def start(self) -> Float32Array: ...
    @property
    def found(self) -> Float32Array: ...
    @property
    def before(self) -> list[Note]: ...
    @property
    def after(self) -> list[Note]: ...
    @property
    def sensitivity(self) -> Float32Array: ...
    @property
    def report(self) -> dict[str, object]: ...
    def json(self, output: str = "vrl.tuned.dat") -> str: ...
    def html(self) -> str: ...

def evaluate(
    d: Description,
    degree: int = 0,
    sweep: bool = False,
    targets: TargetsLike = None,
    temperament: Optional[str] = None,
    tonic: Optional[str] = None,
    air: Union[None, str, dict[str, float]] = None,
    unit: str = "m",
) -> list[Note]: ...
@overload
def evaluate_many(
    base: Description,
    values: Mapping[str, npt.ArrayLike],  # {'DTROU': (N, NTROU), 'VINT': (N,), 'DOIGTE': (N, NTESS, NTROU), ...}
    degree: int = 0,
    threads: int = 0,
    targets: TargetsLike = None,
    temperament: Optional[str] = None,
    tonic: Optional[str] = None,
) -> Variants: ...
@overload
def evaluate_many(
    descriptions: Sequence[Description],
    degree: int = 0,
    threads: int = 0,
    targets: TargetsLike = None,
    temperament: Optional[str] = None,
    tonic: Optional[str] = None,
) -> tuple[Float32Array, Float32Array]: ...
def plausibility(d: Description, unit: str = "m") -> list[PlausibilityWarning]: ...
def tune(
    d: Description,
    vary: Union[str, Iterable[str]] = ("DTROU",),
    holes: Union[None, str, Iterable[int]] = None,
    range: Union[float, str] = 2.0,
    restarts: int = 4,
    objective: str = "rms",
    unit: str = "m",
    min_diameter: Optional[NumberLike] = None,
    max_diameter: Optional[NumberLike] = None,
    bounds: Bounds = None,
    drills: Drills = None,
    targets: TargetsLike = None,
    temperament: Optional[str] = None,
    tonic: Optional[str] = None,
    force: bool = False,
    air: Union[None, str, dict[str, float]] = None,
) -> Tuning: ...
def listen(path: Union[str, os.PathLike[str]], *, threads: int = 0) -> Dict[str, Any]: ...
def report_text(d: Description, degree: int = 0) -> str: ...
def html(d: Description) -> str: ...
