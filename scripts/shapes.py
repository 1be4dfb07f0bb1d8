"""Vector shapes for the drawing scripts: each shape is a test whether a point (in the units of
the picture's grid) is inside it; pictures are lists of (ink level, shape) painted in order, level 0
clearing. sample() averages 4 x 4 points a pixel."""
import math


def seg_dist(px, py, x1, y1, x2, y2):
    dx, dy = x2 - x1, y2 - y1
    n = dx * dx + dy * dy
    t = 0 if n == 0 else max(0.0, min(1.0, ((px - x1) * dx + (py - y1) * dy) / n))
    return math.hypot(px - x1 - t * dx, py - y1 - t * dy)


def rect(l, t, r, b):
    return lambda x, y: l <= x <= r and t <= y <= b


def frame(l, t, r, b, w=1.5):
    return lambda x, y: rect(l, t, r, b)(x, y) and not rect(l + w, t + w, r - w, b - w)(x, y)


def rrect(l, t, r, b, rad):
    def inside(x, y):
        if not rect(l, t, r, b)(x, y):
            return False
        cx, cy = min(max(x, l + rad), r - rad), min(max(y, t + rad), b - rad)
        return math.hypot(x - cx, y - cy) <= rad
    return inside


def rframe(l, t, r, b, rad, w=1.5):
    return lambda x, y: rrect(l, t, r, b, rad)(x, y) and not rrect(l + w, t + w, r - w, b - w, max(0, rad - w))(x, y)


def line(x1, y1, x2, y2, w=1.5):
    return lambda x, y: seg_dist(x, y, x1, y1, x2, y2) <= w / 2


def polyline(points, w=1.5):
    return lambda x, y: any(seg_dist(x, y, *points[i], *points[i + 1]) <= w / 2 for i in range(len(points) - 1))


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def ring(cx, cy, r, w=1.5):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= w / 2


def polygon(points):
    def inside(x, y):
        hit = False
        for i in range(len(points)):
            (x1, y1), (x2, y2) = points[i], points[i - 1]
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit
    return inside


def arc(cx, cy, r, a0, a1, w=1.5):
    def inside(x, y):
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360
        return abs(math.hypot(x - cx, y - cy) - r) <= w / 2 and a0 <= a <= a1
    return inside


def sample(layers, x, y, scale, inks):
    """The RGBA pixel (x, y) of a picture drawn at scale units a pixel; inks[level] is an RGB."""
    acc = [0.0, 0.0, 0.0, 0]
    for sy in (0.125, 0.375, 0.625, 0.875):
        for sx in (0.125, 0.375, 0.625, 0.875):
            level = 0
            for lv, shape in layers:
                if shape((x + sx) * scale, (y + sy) * scale):
                    level = lv
            if level:
                c = inks[level]
                acc = [acc[0] + c[0], acc[1] + c[1], acc[2] + c[2], acc[3] + 1]
    if acc[3] == 0:
        return (0, 0, 0, 0)
    return (round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(255 * acc[3] / 16))
