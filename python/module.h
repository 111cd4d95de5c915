// What the files of the Python module vrl share: the description as
// Python holds it, the targets file and the plausibility warning it
// returns, the float32 conversion, and the helpers one area's file lends
// another (python/module.cc lists the areas). Internal to the module.
#ifndef VRL_PYTHON_MODULE_H_
#define VRL_PYTHON_MODULE_H_

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "base/parallel.h"
#include "base/trim.h"
#include "description/plausibility.h"
#include "engine/run.h"
#include "programs/console_run.h"
#include "programs/input_file.h"
#include "programs/numbers.h"
#include "programs/output_file.h"
#include "render/html/html_report.h"
#include "render/results.h"
#include "request/request.h"
#include "vrl/description.h"
#include "vrl/error.h"
#include "vrl/evaluation.h"
#include "vrl/model.h"
#include "vrl/rewrite.h"
#include "vrl/targets.h"
#ifdef VRL_PYTHON_TUNE
#include <glog/logging.h>

#include "programs/tune_request.h"
#include "programs/value_lists.h"
#include "render/tune_report.h"
#include "tuner/tune.h"
#include "tuner/tuning.h"
#endif

namespace py = pybind11;

namespace py = pybind11;

namespace vrl_python {

// What copies of one description share: the name it was read under, the
// bytes it was read from and the values those bytes hold.
struct Source {
  std::string name;
  std::string text;
  vrl::Description original;
};

// A description as Python holds it: the values, which may have been
// changed, beside the source they were read from.
struct PyDescription {
  std::shared_ptr<const Source> source;
  vrl::Description d;
};

inline py::object& float32_type() {
  static py::object* type = new py::object(py::module_::import("numpy").attr("float32"));
  return *type;
}

inline py::object real(float v) { return float32_type()(static_cast<double>(v)); }

inline py::array_t<float> real_array(const std::vector<float>& values) {
  py::array_t<float> a(static_cast<py::ssize_t>(values.size()));
  if (!values.empty()) std::memcpy(a.mutable_data(), values.data(), values.size() * sizeof(float));
  return a;
}

inline vrl::Error invalid(const std::string& detail) {
  return vrl::Error(vrl::Fault::kInvalid, "description", 0, detail);
}
inline vrl::Error usage(const std::string& detail) { return vrl::Error(vrl::Fault::kUsage, detail); }

// A targets file read once: vrl.Targets.
struct PyTargets {
  vrl::TargetFile file;
};

struct PyWarning {
  std::string file;
  vrl::PlausibilityWarning warning;
};

// Each area's part of the module, in the order module.cc adds them.
void def_errors(py::module_& m);        // errors.cc: vrl.Error and the messages in Python's words
void def_notes(py::module_& m);         // results.cc: vrl.Note
void def_targets(py::module_& m);       // targets.cc: vrl.Targets, vrl.PlausibilityWarning, plausibility()
void def_descriptions(py::module_& m);  // descriptions.cc: vrl.Description
void def_evaluate(py::module_& m);      // evaluate.cc: evaluate(), evaluate_many(), report_text(), html()
void def_tune(py::module_& m);          // tune.cc: vrl.Tuning, tune()
void def_listen(py::module_& m);        // listen.cc: listen()

// descriptions.cc: the text of a description as Python holds it (a change
// the text cannot hold raises), bytes and str, a file read whole.
std::string description_text(const PyDescription& p);
py::str as_str(const std::string& bytes);
std::string as_bytes(py::handle text);
std::string read_file(const std::string& name);

// results.cc: a JSON document as Python values, notes as a list of vrl.Note.
py::object from_json(const vrl::Json& j);
py::list notes_list(const std::vector<vrl::NoteResult>& notes);

// targets.cc: the path a value names, an optional text argument, the plan
// of targets=, temperament=, tonic=, and the text the checks read.
std::optional<std::string> path_of(py::handle value);
std::optional<std::string> optional_text(py::handle value, const char* name);
vrl::TargetPlan target_plan(py::handle targets, py::handle temperament, py::handle tonic);
bool has_targets(const vrl::TargetPlan& plan);
std::string checked_text(const PyDescription& p);

// evaluate.cc: the HTML page of notes (and of the notes before a fit).
std::string html_page(const vrl::Description& d, const std::vector<vrl::NoteResult>& notes,
                      const std::vector<vrl::NoteResult>& before, const std::string& generator,
                      std::vector<vrl::PageValue> values = {}, const std::string& targets = {});

}  // namespace vrl_python

#endif  // VRL_PYTHON_MODULE_H_
