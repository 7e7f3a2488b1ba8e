#pragma once

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>

// The contrast ratio of two colours as the accessibility guidelines define it: from 1
// (the same) to 21 (black on white). Body text needs 4.5.
inline double relativeLuminance(const QColor &colour)
{
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

inline double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour in picture that stands out most from background: the text drawn on it.
inline QColor farthestFrom(const QImage &picture, const QColor &background)
{
    QColor farthest = background;
    double best = 1.0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            const double ratio = contrastRatio(pixel, background);
            if (ratio > best) {
                best = ratio;
                farthest = pixel;
            }
        }
    }
    return farthest;
}
