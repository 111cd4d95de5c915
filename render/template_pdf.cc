// The drilling template's PDF painter: cairo's PDF surface drawn in
// millimetres, written to memory.
#include "render/template_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "vrl/error.h"

namespace vrl {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kA4Width = 210.0, kA4Height = 297.0;  // mm

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

class PdfPainter : public TemplatePainter {
 public:
  explicit PdfPainter(std::string name) : name_(std::move(name)) {}
  ~PdfPainter() override {
    if (cr_ != nullptr) cairo_destroy(cr_);
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
  }

  void begin(double width, double height) override {
    const double w = std::max(width, kA4Width), h = std::max(height, kA4Height);
    surface_ = cairo_pdf_surface_create_for_stream(append, &bytes_, w * kPointsPerMm, h * kPointsPerMm);
    cr_ = cairo_create(surface_);
    cairo_scale(cr_, kPointsPerMm, kPointsPerMm);
    cairo_set_source_rgb(cr_, 0, 0, 0);
  }
  void begin_group(std::string_view, std::string_view, std::string_view) override {}
  void end_group() override {}
  void circle(double cx, double cy, double r, std::string_view cls) override {
    cairo_new_path(cr_);
    cairo_arc(cr_, cx, cy, r, 0.0, 2.0 * M_PI);
    stroke(cls);
  }
  void line(double x1, double y1, double x2, double y2, std::string_view cls) override {
    cairo_new_path(cr_);
    cairo_move_to(cr_, x1, y1);
    cairo_line_to(cr_, x2, y2);
    stroke(cls);
  }
  void rect(double x, double y, double w, double h, std::string_view cls, double) override {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    stroke(cls);
  }
  void text(double x, double y, std::string_view cls, std::string_view content, TextAnchor anchor) override {
    const bool bold = cls == "title" || cls == "num";
    const double size = cls == "title" ? 4.2 : cls == "num" ? 3.0 : cls == "small" ? 2.4 : 2.8;
    cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size);
    if (cls == "warn") {
      cairo_set_source_rgb(cr_, 0.67, 0, 0);
    } else if (cls == "sub") {
      cairo_set_source_rgb(cr_, 0.27, 0.27, 0.27);
    } else {
      cairo_set_source_rgb(cr_, 0.07, 0.07, 0.07);
    }
    const std::string s(content);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, s.c_str(), &e);
    const double shift = anchor == TextAnchor::kMiddle ? e.x_advance / 2 : anchor == TextAnchor::kEnd ? e.x_advance : 0;
    cairo_move_to(cr_, x - shift, y);
    cairo_show_text(cr_, s.c_str());
    cairo_set_source_rgb(cr_, 0, 0, 0);
  }

  std::string finish() {
    cairo_show_page(cr_);
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    const cairo_status_t status = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) {
      throw Error(Fault::kFile, name_, 0,
                  std::string("cannot be drawn as PDF (") + cairo_status_to_string(status) + ")");
    }
    return std::move(bytes_);
  }

 private:
  void stroke(std::string_view cls) {
    const double width = cls == "bar" ? 0.4 : cls == "cross" ? 0.1 : 0.2;
    cairo_set_line_width(cr_, width);
    if (cls == "window") {
      const double dashes[] = {1.0, 0.6};
      cairo_set_dash(cr_, dashes, 2, 0.0);
    }
    cairo_stroke(cr_);
    cairo_set_dash(cr_, nullptr, 0, 0.0);
  }

  std::string name_;
  std::string bytes_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

}  // namespace

std::string template_pdf(const DrillTemplate& t, const std::string& name) {
  std::string bytes;
  {
    PdfPainter p(name);
    draw_template(t, p);
    bytes = p.finish();
  }
  // Nothing of cairo is left: its font caches and fontconfig's go, so that
  // a leak checker sees none (the program draws one template).
  cairo_debug_reset_static_data();
  FcFini();
  return bytes;
}

}  // namespace vrl
