// vrl.listen: the notes of a recording as vrl-listen finds them (before it
// assigns them to degrees), with the pitch track as numpy float32 arrays.
// A module built without libsndfile and aubio has the function, which says
// so.
#include "python/module.h"

#ifdef VRL_PYTHON_LISTEN
#include "listen/analysis.h"
#endif

namespace vrl_python {

namespace {

#ifdef VRL_PYTHON_LISTEN
py::array_t<float> floats(const std::vector<vrl::PitchFrame>& track, float vrl::PitchFrame::*field) {
  py::array_t<float> out(static_cast<py::ssize_t>(track.size()));
  float* p = out.mutable_data();
  for (std::size_t i = 0; i < track.size(); ++i) p[i] = track[i].*field;
  return out;
}

py::dict listened(const vrl::Analysis& a) {
  py::dict d;
  d["file"] = a.recording.name;
  d["format"] = a.recording.format;
  d["rate"] = a.recording.rate;
  d["channels"] = a.recording.channels;
  d["seconds"] = a.recording.seconds();
  d["hop_s"] = py::float_(a.hop_s);
  d["time_s"] = floats(a.track, &vrl::PitchFrame::time_s);
  d["hz"] = floats(a.track, &vrl::PitchFrame::hz);
  d["level_db"] = floats(a.track, &vrl::PitchFrame::level_db);
  d["aperiodicity"] = floats(a.track, &vrl::PitchFrame::aperiodicity);
  py::list notes;
  for (std::size_t k = 0; k < a.notes.size(); ++k) {
    const vrl::FoundNote& n = a.notes[k];
    py::dict note;
    note["start_s"] = py::float_(n.start_s);
    note["end_s"] = py::float_(n.end_s);
    note["steady_start_s"] = py::float_(n.steady_start_s);
    note["steady_end_s"] = py::float_(n.steady_end_s);
    note["first_frame"] = n.first;
    note["last_frame"] = n.last;
    note["hz"] = py::float_(n.hz);
    note["spread_cents"] = py::float_(n.spread_cents);
    note["level_db"] = py::float_(n.level_db);
    note["confidence"] = py::float_(n.confidence);
    note["weight"] = py::float_(n.weight);
    note["unsteady"] = n.unsteady;
    note["aubio_hz"] = py::float_(a.aubio_hz[k]);
    notes.append(note);
  }
  d["notes"] = notes;
  return d;
}
#endif

}  // namespace

void def_listen(py::module_& m) {
  m.def(
      "listen",
      [](const py::object& path, int threads) -> py::dict {
        const std::string name = py::str(py::module_::import("os").attr("fspath")(path));
        if (threads < 0) throw usage("threads must be 0 (every core) or more, not " + std::to_string(threads));
#ifdef VRL_PYTHON_LISTEN
        vrl::ListenSettings settings;
        settings.threads = threads;
        vrl::Analysis a;
        {
          py::gil_scoped_release release;
          a = vrl::analyse_recording(name, settings);
        }
        return listened(a);
#else
        throw usage(
            "vrl.listen needs libsndfile and aubio, and this module was built without them "
            "(./install-deps.sh --tests installs them)");
#endif
      },
      py::arg("path"), py::kw_only(), py::arg("threads") = 0,
      "The notes of a recording (WAV, FLAC, Ogg) as vrl-listen finds them, in time order, before they are\n"
      "assigned to degrees: {'file', 'format', 'rate', 'channels', 'seconds', 'hop_s', 'time_s', 'hz',\n"
      "'level_db', 'aperiodicity', 'notes'}; the track's arrays are numpy float32, one value a frame\n"
      "(hz NaN where unvoiced); each note is a dict of start_s, end_s, steady_start_s, steady_end_s,\n"
      "first_frame, last_frame, hz (the median of its steady part), spread_cents, level_db, confidence,\n"
      "weight, unsteady and aubio_hz (aubio's second measurement). Raises vrl.Error for a recording\n"
      "vrl-listen refuses, with its message.");
}

}  // namespace vrl_python
