#pragma once
// Test support: a software-rendered picture in memory, its pixels, and where the
// render tests keep their pictures to look at.
#include <filesystem>
#include <string>

struct SDL_Surface;
struct SDL_Renderer;

namespace Kestrix::Testing {

struct Rgb {
    int r = 0, g = 0, b = 0;
    int Luma() const { return (r * 3 + g * 6 + b) / 10; }
};

class Offscreen {
  public:
    Offscreen(int width, int height);
    ~Offscreen();
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    SDL_Renderer* Renderer() const { return _renderer; }
    int Width() const;
    int Height() const;
    Rgb Pixel(int x, int y) const;
    // Pixels of the rectangle [x0, x1) x [y0, y1) that differ from `other`'s by more
    // than `tolerance` in some channel.
    int CountDifferent(const Offscreen& other, int x0, int y0, int x1, int y1,
                       int tolerance = 24) const;
    // Pixels of the rectangle brighter than `luma`.
    int CountBrighter(int x0, int y0, int x1, int y1, int luma) const;
    // Copies the picture (to compare a later frame with this one).
    void CopyFrom(const Offscreen& other);
    // Writes the picture as <artifacts>/render/<name>.png; returns the path.
    std::filesystem::path Save(const std::string& name) const;

  private:
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
};

// The folder for test pictures: $KESTRIX_TEST_ARTIFACTS, else <build>/test-artifacts.
std::filesystem::path ArtifactDirectory();

}  // namespace Kestrix::Testing
