// Mesh gradients drawn into a 2048 x 1024 RGB picture through the picture drawing, beside cairo
// painting the same mesh as a mesh pattern (one Coons patch per cell, the same corner colours)
// into an RGB24 surface of the same size. A mesh of 4 x 4 cells over the whole picture, turned by
// 20 degrees about its centre; on one thread and in tiles on the pool (cairo on one thread both
// times).

#include "bench/PairTiming.h"
#include "bench/PrivatePool.h"
#include "drawing/mesh/GSBezierMeshGradient.h"
#include "drawing/picture/GSPictureDrawing.h"
#include "picture/core/PIC.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr std::int32_t kWidth = 2048;
constexpr std::int32_t kHeight = 1024;
constexpr std::int32_t kCells = 4;
constexpr double kAngle = 20.0 * 3.14159265358979 / 180.0;

// The colour of knot (row, column) as r, g, b.
void KnotColour(std::int32_t row, std::int32_t column, double* rgb)
{
    rgb[0] = static_cast<double>(column) / kCells;
    rgb[1] = static_cast<double>(row) / kCells;
    rgb[2] = (row + column) % 2 == 0 ? 0.9 : 0.2;
}

void DrawMesh(benchmark::State& state, bool tiled)
{
    auto* gradient = new GSBezierMeshGradient();
    gradient->Retain();
    PIC target;
    if (gradient->InitFromRect({0, 0, kWidth, kHeight}) != 0 ||
        target.Create(kPicTypeRGB, {kWidth, kHeight}, 0, 1) != 0) {
        gradient->Release();
        state.SkipWithError("no mesh");
        return;
    }
    for (std::int32_t k = 1; k < kCells; ++k) {
        (void)gradient->InsertRowCurve(k - 1, static_cast<float>(k) / kCells);
        (void)gradient->InsertColumnCurve(k - 1, static_cast<float>(k) / kCells);
    }
    GSColor colours[(kCells + 1) * (kCells + 1)];
    for (std::int32_t r = 0; r <= kCells; ++r) {
        for (std::int32_t c = 0; c <= kCells; ++c) {
            double rgb[3];
            KnotColour(r, c, rgb);
            colours[r * (kCells + 1) + c].SetValues(1, static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                                                    static_cast<float>(rgb[2]), 1.0f, 0.0f);
        }
    }
    gradient->SetColors(colours, (kCells + 1) * (kCells + 1));
    auto* drawing = static_cast<GSPictureDrawing*>(CreatePictureBackEndDrawing(&target, nullptr, nullptr));
    drawing->DoSetDeviceMatrix(GSDrawingMatrix(), {0, 0, 0, 0});
    (void)drawing->DoBegin();
    (void)drawing->DoSetClipRect(nullptr, nullptr);
    if (tiled)
        drawing->SetThreadPool(&bench::PrivatePool());
    drawing->SetMatrix(
        GSDrawingMatrix::MakeRotationAroundCenter({0, 0, kWidth, kHeight}, static_cast<float>(kAngle)));
    auto ours = [&] { drawing->DrawMeshGradient(gradient, {0, 0, 0, 0}); };

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    const double cw = static_cast<double>(kWidth) / kCells, ch = static_cast<double>(kHeight) / kCells;
    for (std::int32_t r = 0; r < kCells; ++r) {
        for (std::int32_t c = 0; c < kCells; ++c) {
            cairo_mesh_pattern_begin_patch(mesh);
            cairo_mesh_pattern_move_to(mesh, c * cw, r * ch);
            cairo_mesh_pattern_line_to(mesh, (c + 1) * cw, r * ch);
            cairo_mesh_pattern_line_to(mesh, (c + 1) * cw, (r + 1) * ch);
            cairo_mesh_pattern_line_to(mesh, c * cw, (r + 1) * ch);
            const std::int32_t corners[4][2] = {{r, c}, {r, c + 1}, {r + 1, c + 1}, {r + 1, c}};
            for (unsigned k = 0; k < 4; ++k) {
                double rgb[3];
                KnotColour(corners[k][0], corners[k][1], rgb);
                cairo_mesh_pattern_set_corner_color_rgb(mesh, k, rgb[0], rgb[1], rgb[2]);
            }
            cairo_mesh_pattern_end_patch(mesh);
        }
    }
    cairo_translate(cr, kWidth / 2.0, kHeight / 2.0);
    cairo_rotate(cr, kAngle);
    cairo_translate(cr, -kWidth / 2.0, -kHeight / 2.0);
    cairo_set_source(cr, mesh);
    auto peer = [&] {
        cairo_paint(cr);
        cairo_surface_flush(surface);
    };

    bench::RunPair(state, "cairo mesh pattern", ours, peer);

    cairo_pattern_destroy(mesh);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    drawing->DoEnd();
    delete drawing;
    gradient->Release();
}

} // namespace

BENCHMARK_CAPTURE(DrawMesh, single, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawMesh, tiled, true)->UseManualTime()->Unit(benchmark::kMillisecond);
