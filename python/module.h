// What the files of the Python module vrl share: the description as
// Python holds it, the targets file and the plausibility warning it
// returns, the float32 conversion, and the helpers one area's file lends
// another (python/module.cc lists the areas). Internal to the module.
#ifndef VRL_PYTHON_MODULE_H_
#define VRL_PYTHON_MODULE_H_

#include <pybind11/eval.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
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
#include "description/air_values.h"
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
#include "render/air_report.h"
#include "render/tune_report.h"
#include "tuner/tune.h"
#include "tuner/tuning.h"
#endif

namespace py = pybind11;

namespace vrl_python {

// What copies of one description share: the name it was read under, the
// bytes it was read from and the values those bytes hold.
struct Source {
  std::string name;
  std::string text;
  vrl::Description original;
};

// A list of a description's values that numpy views share. A copy of the
// Buffer is a copy of its values. Growing it gives it new memory, the
// values kept and the new ones zero, and leaves the old memory to the
// views made of it (which then no longer show the description).
template <typename T>
class Buffer {
 public:
  Buffer() : values_(std::make_shared<std::vector<T>>()) {}
  explicit Buffer(std::vector<T> values) : values_(std::make_shared<std::vector<T>>(std::move(values))) {}
  Buffer(const Buffer& other) : values_(std::make_shared<std::vector<T>>(*other.values_)) {}
  Buffer& operator=(const Buffer& other) {
    if (this != &other) values_ = std::make_shared<std::vector<T>>(*other.values_);
    return *this;
  }
  Buffer(Buffer&&) = default;
  Buffer& operator=(Buffer&&) = default;
  ~Buffer() = default;

  T* data() const { return values_->data(); }
  std::size_t size() const { return values_->size(); }
  // What keeps the memory of data() alive for a view.
  const std::shared_ptr<std::vector<T>>& owner() const { return values_; }
  // Holds at least n values (and one, so that data() is never null).
  void hold(std::size_t n) {
    n = std::max<std::size_t>(n, 1);
    if (values_->size() >= n) return;
    auto grown = std::make_shared<std::vector<T>>(n);
    std::copy(values_->begin(), values_->end(), grown->begin());
    values_ = std::move(grown);
  }

 private:
  std::shared_ptr<std::vector<T>> values_;
};

// Every value of a description but its lists, named as vrl::Description
// names them.
struct Scalars {
  float RHO, GAMMA, PATM;
  std::array<float, 4> RESERVE;
  float VINT;
  int NTROU;
  float DIAPAS;
  int NTESS, IDECAL;
  float DCOL, LCOL, DLEMB0, SEMB;
  int IANCHE;
  float GAIN, PHASE, BJET, LJET, KJET, HJET, VJET, DVJET, LEVRES, PAREMB;
};

// A description as Python holds it: the values, which may have been
// changed, beside the source they were read from. Its memory follows its
// own holes and degrees: each hole list holds at least NTROU values, the
// fingering at least NTESS rows of `stride` codes (stride >= NTROU), the
// most either count has had. A copy is independent of the original.
// Nothing here is guarded: a PyDescription is read and changed only with
// the interpreter lock held, and what the engine evaluates without it is
// an expanded copy (expand).
struct PyDescription {
  std::shared_ptr<const Source> source;
  Scalars s;
  Buffer<float> DTROU, LBRUTE, RREF;
  Buffer<int> KTROU;
  Buffer<int> DOIGTE;  // row i, hole j at i * stride + j
  int stride = 0;

  // Room for holes holes and degrees rows, values kept.
  void hold(int holes, int degrees);
  // The code of degree i (from 0), hole j (from 0).
  int& code(int i, int j) const { return DOIGTE.data()[static_cast<std::size_t>(i) * stride + j]; }
};

// The description p holds as the engine's struct: the lists held, past the
// counts too, written over into d, which must start as a copy of
// p.source->original (its title, lines and zeros beyond the lists). Called
// with the interpreter lock held, it is the snapshot a released
// evaluation works on.
void expand(const PyDescription& p, vrl::Description& d);
std::unique_ptr<vrl::Description> expanded(const PyDescription& p);

// A PyDescription of source holding the values of d (which the engine may
// have changed).
PyDescription compact(std::shared_ptr<const Source> source, const vrl::Description& d);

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

// The air= argument: None, vrl-tune's --air text ('T=30,RH=90'), or a dict
// of those names ({'T': 30, 'RH': 90, 'CO2': 4, 'P': 101.325}). Raises
// vrl.Error (a usage fault naming air) when it cannot be taken.
inline std::optional<vrl::Air> air_of(py::handle air) {
  if (air.is_none()) return std::nullopt;
  std::string text;
  if (py::isinstance<py::str>(air)) {
    text = air.cast<std::string>();
  } else if (py::isinstance<py::dict>(air)) {
    for (const auto& [key, value] : air.cast<py::dict>()) {
      text += (text.empty() ? "" : ",") + py::str(key).cast<std::string>() + "=" +
              std::string(py::repr(py::float_(py::reinterpret_borrow<py::object>(value))));
    }
  } else {
    throw usage("air: expected a dict such as {'T': 30, 'RH': 90} or a text 'T=30,RH=90'");
  }
  std::string problem;
  std::optional<vrl::Air> parsed = vrl::parse_air(text, &problem);
  if (!parsed) throw usage("air: " + problem);
  return parsed;
}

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
// An integer argument (degree=, threads=, restarts=) as an int; anything
// else, or one beyond an int, raises vrl.Error naming the argument.
int int_argument(py::handle value, const char* name);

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
