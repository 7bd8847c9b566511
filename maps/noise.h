// Deterministic value noise for the default maps: smooth noise in [0, 1] on a lattice of hashed
// points that repeats over the texture, and its octaves; a column's lattice cells and a row's
// lattice hashes are worked out once for it (proceduralMaps.h says why).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellmar::maps {

// A number in [0, 1) that depends only on the lattice point and the seed.
double latticeRandom(int i, int j, std::uint32_t seed);

// Value noise is smooth noise in [0, 1] on a unit lattice that repeats every periodX by periodY
// units: the four lattice values around a point, blended with eased weights. Along one axis a
// point has its two lattice lines and its eased position between them.
struct NoiseAxis {
    int low, high; // lattice lines below and above, wrapped into the period
    double ease;   // 0 at low, 1 at high
};

NoiseAxis noiseAxis(double x, int period);

// Value noise along one line of constant y: the lattice values of the lines below and above y,
// for every x lattice point of the period.
class NoiseRow {
public:
    NoiseRow(int periodX, int periodY, std::uint32_t seed);

    // Image rows come in order, and many lie between the same two lattice lines.
    void moveTo(double y);

    double at(const NoiseAxis& x) const
    {
        const double bottom = below[x.low] + (below[x.high] - below[x.low]) * x.ease;
        const double top = above[x.low] + (above[x.high] - above[x.low]) * x.ease;
        return bottom + (top - bottom) * axis.ease;
    }

private:
    int linePeriod;
    std::uint32_t lineSeed;
    NoiseAxis axis{};
    bool hashed = false; // below and above hold the lines of axis
    std::vector<double> below, above;
};

// Octaves of value noise, each twice the frequency and half the weight of the one before; [0, 1].
// Built for one fractal: its periods at the lowest octave, its octave count and seed.
class FractalNoise {
public:
    FractalNoise(int periodX, int periodY, int octaves, std::uint32_t seed);

    // The lattice cells of x in every octave, in order.
    void axesAt(double x, NoiseAxis* axes) const;

    void moveTo(double y);

    double at(const NoiseAxis* axes) const
    {
        double sum = 0.0;
        double weight = 0.5;
        double total = 0.0;
        for (std::size_t octave = 0; octave < rows.size(); ++octave) {
            sum += weight * rows[octave].at(axes[octave]);
            total += weight;
            weight *= 0.5;
        }
        return sum / total;
    }

    std::size_t octaveCount() const { return rows.size(); }

private:
    int firstPeriodX;
    std::vector<NoiseRow> rows; // one per octave
};

// The lattice cells of every column of an image for one fractal, octave after octave.
std::vector<NoiseAxis> fractalColumns(const FractalNoise& noise, int side, double scale, double shift = 0.0);

} // namespace vellmar::maps
