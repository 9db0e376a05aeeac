#pragma once
// The figures of the colour QR code that were tuned rather than derived, in one place.
//
// How they were chosen: with bench/qr_scan, the read-rate study, on held-out draws that its
// reported figures never use (seed 7, the quick set while exploring and the full set for the
// decision; seed 99 as a second check). The reported draws (seed 20261215) are looked at once a
// design is settled. Every one of them trades picture against reads along the same curve, about
// 0.005 of likeness for each point of read rate: changing one moves the codes along that curve,
// not off it, and changes every image, so the checksum tests on both platforms with it.

namespace tarvo::qrcode::tuned {

// --- The blend ---

/// How far past the local threshold each data module's lightness is pushed at first, in
/// luminance steps (0-255), under every view the blend models.
inline constexpr int kMargin = 8;
/// The local threshold is kept within [kThresholdLow, kThresholdHigh]: in a very dark or very
/// light part of the picture the code still spans a contrast a camera keeps. The low end sits
/// further from the middle: the eye sees a dark part lifted far more than a light one dimmed.
inline constexpr int kThresholdLow = 64;
inline constexpr int kThresholdHigh = 160;
/// Modules each side of a module that make its local threshold: a reader's window spans many
/// modules (ZXing's 40 pixels are ten to sixteen at the sizes a phone sees). Narrower leaves ZXing
/// too little under blur; wider costs picture most where it is dark beside light or the quiet
/// zone, as every light module there has to clear the light part's mean.
inline constexpr int kReach = 8;
/// Rounds over the modules: each pass sees its neighbours' changes from the last.
inline constexpr int kPasses = 2;
/// Lightness steps added to every margin for the rounding of colours.
inline constexpr int kRounding = 2;

/// One way a reader may see a module: a Gaussian of width sigma (modules) centred off the
/// module's centre by (dx, dy) modules — a blurred or small capture whose sampling grid lies a
/// little off — or, with sigma 0, a quarter of the module (one pixel of a capture at two pixels a
/// module). The module must clear the threshold by share/4 of its margin in each.
struct View {
    double sigma, dx, dy;
    int quarter;  // 0-3 when sigma is 0
    int share;
};

/// The family the blend keeps a margin under: sharp at the centre, blurred up to half a module,
/// the sampling point a quarter module off in each diagonal, and the quarters.
inline constexpr View kViews[] = {
    {0.3, 0, 0, 0, 4},
    {0.5, 0, 0, 0, 3},
    {0.35, 0.25, 0.25, 0, 3},
    {0.35, -0.25, 0.25, 0, 3},
    {0.35, 0.25, -0.25, 0, 3},
    {0.35, -0.25, -0.25, 0, 3},
    {0, 0, 0, 0, 4},
    {0, 0, 0, 1, 4},
    {0, 0, 0, 2, 4},
    {0, 0, 0, 3, 4},
};

// --- The strengthening rounds ---

/// Rounds of strengthening the weak modules before the generator falls back to the plain code.
inline constexpr int kMaxRounds = 8;
/// How much a failing capture raises the margins: of its weak modules, or (when the simple reader
/// finds nothing weak, or the same capture fails again) of every module. A weak module is raised
/// by kWeakRaise and by as much again as it falls short in the capture, up to kWeakRaiseMost: a
/// module only just short costs little picture, and one read far wrong is made firm at once
/// rather than over more rounds (each of which raises every weak module again). The wide raise
/// starts at kWideRaise, as the blend's own views keep a margin everywhere already and every step
/// of it costs picture, and doubles each time it is needed again: a capture that keeps failing
/// gets its firm code within the rounds.
inline constexpr int kWeakRaise = 8;
inline constexpr int kWeakRaiseMost = 32;
inline constexpr int kWideRaise = 4;
/// Modules read right by no more lightness steps than this count as weak.
inline constexpr int kWeakSlack = 8;

// The captures of the battery are tuned the same way; they live with the battery
// (qrcode/verify/qr_check.cpp), as a table of what each one does.

}  // namespace tarvo::qrcode::tuned
