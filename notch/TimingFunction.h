#pragma once

namespace vormelo {

// A cubic Bézier timing curve from (0, 0) to (1, 1) with the control points (x1, y1) and
// (x2, y2), as animation frameworks define them: it maps the elapsed fraction of an animation
// to the fraction of the change applied.
class TimingFunction {
public:
    constexpr TimingFunction(double x1, double y1, double x2, double y2)
        : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}

    // Starts fast and slows down: control points (0, 0) and (0.58, 1).
    static constexpr TimingFunction easeOut() { return {0, 0, 0.58, 1}; }
    // Starts slowly and speeds up: control points (0.42, 0) and (1, 1).
    static constexpr TimingFunction easeIn() { return {0.42, 0, 1, 1}; }
    static constexpr TimingFunction linear() { return {0, 0, 1, 1}; }

    // The applied fraction at the elapsed fraction `t`, clamped to 0...1.
    double valueAt(double t) const;

private:
    double x1_, y1_, x2_, y2_;
};

}  // namespace vormelo
