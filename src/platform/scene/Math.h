/*
 * Small value types for positions, colours and 2D transforms. A node's position, rotation and
 * scale become an Affine through Make, products chain parents to children, and Invert leads back
 * from canvas to local coordinates.
 */
#pragma once
#include <cmath>

namespace Kestrix {

struct Vec2 {
    float x = 0;
    float y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2 a, Vec2 b) = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    // White with zero alpha, not black.
    static constexpr Color Clear() { return {1, 1, 1, 0}; }
    friend bool operator==(Color, Color) = default;
};

// A 2D affine transform: p' = (a c; b d) p + (tx, ty). Canvas units, y down.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine Make(Vec2 position, float rotationDegrees, Vec2 scale) {
        // The columns (a, b) and (c, d) are the scaled, rotated x and y axes. At 90 degrees and
        // scale (2, 1), the point (1, 0) lands on (0, 2), which is down the canvas: clockwise.
        const float r = rotationDegrees * 3.14159265358979f / 180.0f;
        const float cs = std::cos(r), sn = std::sin(r);
        return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y};
    }
    // The product applies `o` first and then this one, so a parent belongs on the left.
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    bool Invert(Affine& out) const {
        const float det = a * d - b * c;
        // A zero scale on either axis flattens the plane and has no inverse; `out` is then left
        // untouched.
        if (std::fabs(det) < 1e-12f) return false;
        const float inv = 1.0f / det;
        out = {
            d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
        return true;
    }
};

}  // namespace Kestrix
