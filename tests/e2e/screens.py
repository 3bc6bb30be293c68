"""Checks on screenshots that more than one end-to-end test makes."""


def marker_disc_error(image, x, y):
    """Why there is no black marker disc centred within a pixel of (x, y) in
    `image` (a PIL RGB image of the 800 x 600 game), or None when there is."""
    inside = [(i, j) for j in range(y - 20, y + 21) for i in range(x - 20, x + 21)
              if image.getpixel((i, j)) == (0, 0, 0)]
    # A filled disc of radius 10 has about 317 pixels.
    if not 280 <= len(inside) <= 460:
        return f"no marker disc at ({x}, {y}): {len(inside)} black pixels near it"
    cx = sum(i for i, _ in inside) / len(inside)
    cy = sum(j for _, j in inside) / len(inside)
    if abs(cx - x) > 1 or abs(cy - y) > 1:
        return f"marker centred at ({cx:.1f}, {cy:.1f}), not at ({x}, {y})"
    return None
