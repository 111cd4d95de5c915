// The Python module vrl: descriptions read from a file or a text, their
// values as numpy arrays that can be changed, the evaluation of one
// description, of many or of N variants of one on every core, against the scale's targets or
// those of a targets file and a temperament, the plausibility warnings, the
// tuner with the workshop's bounds and drills, the described report and the
// HTML page. Every real crosses as the float the library stored
// (numpy float32); the module does no arithmetic of its own on model
// values. Faults are raised as vrl.Error (a ValueError) with the library's
// message, its stream, line and kind. The GIL is released while the
// library works, on a snapshot of each description taken before, and no
// state is shared between calls.
//
// One file per area, each adding its part (python/module.h): errors.cc,
// results.cc, targets.cc, descriptions.cc, evaluate.cc, tune.cc, listen.cc.
#include "python/module.h"

#ifdef VRL_PYTHON_TUNE
#include <glog/logging.h>
#endif

PYBIND11_MODULE(vrl, m) {
  m.doc() =
      "Vessel-flute acoustics: the frequency each fingering of an instrument description sounds,\n"
      "against its equal-tempered target, and the fit of its holes, volume and window.\n\n"
      "  d = vrl.Description.from_file('vrl.dat')\n"
      "  d.DTROU[0] = 0.0085          # numpy float32 views of the values\n"
      "  for note in vrl.evaluate(d):\n"
      "      print(note.name, note.cents)\n\n"
      "Every real is the float32 the library stored. Faults raise vrl.Error.";
  m.attr("__version__") = VRL_VERSION;
  m.attr("MAX_HOLES") = vrl::kMaxHoles;
  m.attr("MAX_DEGREES") = vrl::kMaxDegrees;
#ifdef VRL_PYTHON_TUNE
  // The solver logs through glog; nothing of it may reach the console.
  FLAGS_minloglevel = google::GLOG_FATAL;
#endif

  vrl_python::def_errors(m);
  vrl_python::def_notes(m);
  vrl_python::def_targets(m);
  vrl_python::def_descriptions(m);
  vrl_python::def_evaluate(m);
  vrl_python::def_tune(m);
  vrl_python::def_listen(m);
}
