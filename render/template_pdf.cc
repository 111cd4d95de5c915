// The drilling template's PDF painter: cairo's PDF surface drawn in
// millimetres, written to memory.
#include "render/template_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <type_traits>

#include "vrl/error.h"

namespace vrl {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kA4Width = 210.0, kA4Height = 297.0;  // mm

// cairo is loaded when a template is first drawn as PDF, not when the
// program starts: vrl-tune then starts without mapping cairo and the
// dozen libraries it brings, and a machine without cairo is told so only
// when it asks for a PDF. The functions of cairo the painter calls:
#define VRL_CAIRO_FUNCTIONS(X)           \
  X(cairo_arc)                           \
  X(cairo_create)                        \
  X(cairo_debug_reset_static_data)       \
  X(cairo_destroy)                       \
  X(cairo_line_to)                       \
  X(cairo_move_to)                       \
  X(cairo_new_path)                      \
  X(cairo_pdf_surface_create_for_stream) \
  X(cairo_rectangle)                     \
  X(cairo_scale)                         \
  X(cairo_select_font_face)              \
  X(cairo_set_dash)                      \
  X(cairo_set_font_size)                 \
  X(cairo_set_line_width)                \
  X(cairo_set_source_rgb)                \
  X(cairo_show_page)                     \
  X(cairo_show_text)                     \
  X(cairo_status_to_string)              \
  X(cairo_stroke)                        \
  X(cairo_surface_destroy)               \
  X(cairo_surface_finish)                \
  X(cairo_surface_status)                \
  X(cairo_text_extents)

struct Cairo {
#define VRL_CAIRO_MEMBER(f) decltype(&::f) f = nullptr;
  VRL_CAIRO_FUNCTIONS(VRL_CAIRO_MEMBER)
#undef VRL_CAIRO_MEMBER
  decltype(&::FcFini) FcFini = nullptr;
};

// The functions of cairo (and fontconfig's FcFini), loaded once; throws
// Error (kFile, name) when the library or one of them cannot be loaded.
const Cairo& cairo_library(const std::string& name) {
  static const Cairo* loaded = nullptr;
  static std::string problem;
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
    void* fc = lib == nullptr ? nullptr : dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr || fc == nullptr) {
      const char* why = dlerror();
      problem = std::string("cairo (libcairo.so.2, libfontconfig.so.1) cannot be loaded: ") +
                (why != nullptr ? why : "not found");
      return;
    }
    auto* c = new Cairo;
    bool whole = true;
    const auto find = [&](void* from, auto& f, const char* symbol) {
      f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(from, symbol));
      if (f == nullptr && whole) {
        whole = false;
        problem = std::string("cairo has no ") + symbol;
      }
    };
#define VRL_CAIRO_FIND(f) find(lib, c->f, #f);
    VRL_CAIRO_FUNCTIONS(VRL_CAIRO_FIND)
#undef VRL_CAIRO_FIND
    find(fc, c->FcFini, "FcFini");
    if (whole) {
      loaded = c;
    } else {
      delete c;
    }
  });
  if (loaded == nullptr) throw Error(Fault::kFile, name, 0, "cannot be drawn as PDF: " + problem + " (write FILE.svg)");
  return *loaded;
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

class PdfPainter : public TemplatePainter {
 public:
  PdfPainter(const Cairo& c, std::string name) : c_(c), name_(std::move(name)) {}
  ~PdfPainter() override {
    if (cr_ != nullptr) c_.cairo_destroy(cr_);
    if (surface_ != nullptr) c_.cairo_surface_destroy(surface_);
  }

  void begin(double width, double height) override {
    const double w = std::max(width, kA4Width), h = std::max(height, kA4Height);
    surface_ = c_.cairo_pdf_surface_create_for_stream(append, &bytes_, w * kPointsPerMm, h * kPointsPerMm);
    cr_ = c_.cairo_create(surface_);
    c_.cairo_scale(cr_, kPointsPerMm, kPointsPerMm);
    c_.cairo_set_source_rgb(cr_, 0, 0, 0);
  }
  void begin_group(std::string_view, std::string_view, std::string_view) override {}
  void end_group() override {}
  void circle(double cx, double cy, double r, std::string_view cls) override {
    c_.cairo_new_path(cr_);
    c_.cairo_arc(cr_, cx, cy, r, 0.0, 2.0 * M_PI);
    stroke(cls);
  }
  void line(double x1, double y1, double x2, double y2, std::string_view cls) override {
    c_.cairo_new_path(cr_);
    c_.cairo_move_to(cr_, x1, y1);
    c_.cairo_line_to(cr_, x2, y2);
    stroke(cls);
  }
  void rect(double x, double y, double w, double h, std::string_view cls, double) override {
    c_.cairo_new_path(cr_);
    c_.cairo_rectangle(cr_, x, y, w, h);
    stroke(cls);
  }
  void text(double x, double y, std::string_view cls, std::string_view content, TextAnchor anchor) override {
    const bool bold = cls == "title" || cls == "num";
    const double size = cls == "title" ? 4.2 : cls == "num" ? 3.0 : cls == "small" ? 2.4 : 2.8;
    c_.cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                              bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    c_.cairo_set_font_size(cr_, size);
    if (cls == "warn") {
      c_.cairo_set_source_rgb(cr_, 0.67, 0, 0);
    } else if (cls == "sub") {
      c_.cairo_set_source_rgb(cr_, 0.27, 0.27, 0.27);
    } else {
      c_.cairo_set_source_rgb(cr_, 0.07, 0.07, 0.07);
    }
    const std::string s(content);
    cairo_text_extents_t e;
    c_.cairo_text_extents(cr_, s.c_str(), &e);
    const double shift = anchor == TextAnchor::kMiddle ? e.x_advance / 2 : anchor == TextAnchor::kEnd ? e.x_advance : 0;
    c_.cairo_move_to(cr_, x - shift, y);
    c_.cairo_show_text(cr_, s.c_str());
    c_.cairo_set_source_rgb(cr_, 0, 0, 0);
  }

  std::string finish() {
    c_.cairo_show_page(cr_);
    c_.cairo_destroy(cr_);
    cr_ = nullptr;
    c_.cairo_surface_finish(surface_);
    const cairo_status_t status = c_.cairo_surface_status(surface_);
    c_.cairo_surface_destroy(surface_);
    surface_ = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) {
      throw Error(Fault::kFile, name_, 0,
                  std::string("cannot be drawn as PDF (") + c_.cairo_status_to_string(status) + ")");
    }
    return std::move(bytes_);
  }

 private:
  void stroke(std::string_view cls) {
    const double width = cls == "bar" ? 0.4 : cls == "cross" ? 0.1 : 0.2;
    c_.cairo_set_line_width(cr_, width);
    if (cls == "window") {
      const double dashes[] = {1.0, 0.6};
      c_.cairo_set_dash(cr_, dashes, 2, 0.0);
    }
    c_.cairo_stroke(cr_);
    c_.cairo_set_dash(cr_, nullptr, 0, 0.0);
  }

  const Cairo& c_;
  std::string name_;
  std::string bytes_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

}  // namespace

std::string template_pdf(const DrillTemplate& t, const std::string& name) {
  const Cairo& c = cairo_library(name);
  std::string bytes;
  {
    PdfPainter p(c, name);
    draw_template(t, p);
    bytes = p.finish();
  }
  // Nothing of cairo is left: its font caches and fontconfig's go, so that
  // a leak checker sees none (the program draws one template).
  c.cairo_debug_reset_static_data();
  c.FcFini();
  return bytes;
}

}  // namespace vrl
