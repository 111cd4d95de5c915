// The module's faults: vrl.Error (a ValueError with the stream, line and
// kind of the library's fault) and its messages in Python's words.
#include "python/module.h"

namespace vrl_python {

// --- Messages in Python's words.

// The library words its requests as the programs' options; a Python user
// gave them as these keyword arguments.
struct PythonWord {
  std::string_view option, argument;
};
constexpr PythonWord kPythonWords[] = {
    {"--min-diameter", "min_diameter"},
    {"--max-diameter", "max_diameter"},
    {"--temperament", "temperament"},
    {"--objective", "objective"},
    {"--restarts", "restarts"},
    {"--targets", "targets"},
    {"--degree", "degree"},
    {"--drills", "drills"},
    {"--bound", "bounds"},
    {"--holes", "holes"},
    {"--range", "range"},
    {"--tonic", "tonic"},
    {"--unit", "unit"},
    {"--vary", "vary"},
};

// text with each option named as its keyword argument. An option counts
// where it stands as a word: after the start, a blank or '(', and before
// the end, a blank or one of ":,)=". Quoted tokens (quote_token's, which
// hold no '"' of their own) are the user's text and are left as they are.
std::string in_python_words(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      const std::size_t close = text.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    const bool word_start = i == 0 || text[i - 1] == ' ' || text[i - 1] == '(';
    const PythonWord* found = nullptr;
    if (word_start && text.compare(i, 2, "--") == 0) {
      for (const PythonWord& w : kPythonWords) {
        const std::size_t after = i + w.option.size();
        if (text.compare(i, w.option.size(), w.option) == 0 &&
            (after == text.size() || std::string_view(" :,)=").find(text[after]) != std::string_view::npos)) {
          found = &w;
          break;
        }
      }
    }
    if (found != nullptr) {
      out.append(found->argument);
      i += found->option.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// The message a Python user sees of e: its stream and line as they are,
// the rest in Python's words.
std::string python_message(const vrl::Error& e) {
  const std::string_view what = e.what();
  std::string prefix;
  if (!e.stream().empty()) {
    prefix = e.stream() + (e.line() > 0 ? ", line " + std::to_string(e.line()) : std::string()) + ": ";
  }
  if (what.substr(0, prefix.size()) != prefix) prefix.clear();
  return prefix + in_python_words(what.substr(prefix.size()));
}

void def_errors(py::module_& m) {
  // vrl.Error: a ValueError carrying the fault's stream, line and kind.
  static py::handle error_type = [] {
    py::dict attributes;
    attributes["__doc__"] =
        "A fault of the library: a description that cannot be read, a value that cannot be taken,\n"
        "a degree outside the scale, a fit that cannot be made. str(e) is the message the programs\n"
        "print after their name; .stream is the stream concerned ('' when none), .line its line\n"
        "(0 when none), .kind the fault's name ('bad real', 'end of file', 'invalid', ...).";
    return py::handle(PyErr_NewException("vrl.Error", PyExc_ValueError, attributes.ptr()));
  }();
  m.attr("Error") = error_type;
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const vrl::Error& e) {
      // A stream's name that is not UTF-8 (a path os.listdir gave) keeps
      // its other bytes as surrogates, as os.fsdecode would.
      py::object error = py::reinterpret_borrow<py::object>(error_type)(as_str(python_message(e)));
      error.attr("stream") = as_str(e.stream());
      error.attr("line") = e.line();
      error.attr("kind") = std::string(vrl::fault_name(e.kind()));
      PyErr_SetObject(error_type.ptr(), error.ptr());
    }
  });
}

}  // namespace vrl_python
