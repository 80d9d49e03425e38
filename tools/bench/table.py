#!/usr/bin/env python3
"""Turns the bench's raw readings ("platform scene name value" lines) into one
Markdown table: median (min–max), the ratio to the baseline where one applies,
the budget and whether it holds."""
import statistics
import sys
from collections import defaultdict


def load(path):
    data = defaultdict(list)
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 4:
                data[(parts[0], parts[1], parts[2])].append(float(parts[3]))
    return data


def p99(values):
    s = sorted(values)
    return s[min(len(s) - 1, int(round(0.99 * (len(s) - 1))))]


def main():
    data = load(sys.argv[1])
    rows = []

    def med(key):
        v = data.get(key)
        return statistics.median(v) if v else None

    def row(what, platform, key, unit, budget_text, check, base=None, agg="median"):
        v = data.get(key)
        if not v:
            rows.append((what, platform, "no reading", "", "", budget_text, "MISSING"))
            return
        value = p99(v) if agg == "p99" else max(v) if agg == "max" else statistics.median(v)
        spread = f"{min(v):.2f}–{max(v):.2f}"
        ratio = f"{value / base:.2f}×" if base else ""
        ok = check(value, value / base if base else None)
        n = f"n={len(v)}"
        rows.append((what, platform, f"{value:.2f} {unit}", f"{spread} ({n})", ratio,
                     budget_text, "ok" if ok else "MISSED"))

    for p in ("offscreen", "xcb"):
        name = "offscreen" if p == "offscreen" else "Xvfb"
        offscreen = p == "offscreen"
        bff = med((p, "baseline", "first_frame_ms"))
        brss = med((p, "baseline", "idle_rss_kib"))
        row("baseline: start → first frame", name, (p, "baseline", "first_frame_ms"), "ms",
            "—", lambda v, r: True)
        row("baseline: RSS idle", name, (p, "baseline", "idle_rss_kib"), "KiB", "—",
            lambda v, r: True)
        if offscreen:
            row("quib: start → first frame", name, (p, "app", "first_frame_ms"), "ms",
                "≤ 1.5 × baseline", lambda v, r: r <= 1.5, bff)
        else:
            # In a tray the window drops down a moment after launch, by design.
            row("quib in a tray: start → first frame (the window drops down once the tray has placed the icon)",
                name, (p, "app", "first_frame_ms"), "ms", "(for reference)",
                lambda v, r: True, bff)
            row("quib in a tray: window shown → its first frame", name,
                (p, "app", "shown_to_frame_ms"), "ms", "(for reference)", lambda v, r: True)
        row("quib: start → first card picture on screen (cached)", name,
            (p, "app", "first_card_ms"), "ms",
            "≤ 2 × baseline first frame" if offscreen else "(for reference)",
            (lambda v, r: r <= 2) if offscreen else (lambda v, r: True), bff)
        row("quib: RSS idle (deck shown, log's first page in)", name,
            (p, "app", "idle_rss_kib"), "KiB", "≤ 1.5 × baseline RSS", lambda v, r: r <= 1.5,
            brss)
        row("driver: start → first frame", name, (p, "startup", "first_frame_ms"), "ms",
            "(for reference)", lambda v, r: True, bff)
        row("driver: start → first card picture (cached)", name, (p, "startup", "first_card_ms"),
            "ms", "(for reference)", lambda v, r: True, bff)
        row("driver: RSS idle (deck filled, then the log tab shown)", name,
            (p, "startup", "idle_rss_kib"), "KiB", "(for reference)", lambda v, r: True, brss)
        row("RSS after 3,000-item log down and up", name, (p, "logscroll", "scroll_rss_kib"),
            "KiB", "≤ 2 × baseline RSS", lambda v, r: r <= 2, brss)
        row("live tiles, max at any step", name, (p, "logscroll", "live_cells_max"), "",
            "≤ 60", lambda v, r: max(data[(p, "logscroll", "live_cells_max")]) <= 60)
        budget = "p99 ≤ 16.7 ms" if offscreen else "(offscreen only)"
        holds = (lambda v, r: v <= 16.7) if offscreen else (lambda v, r: True)
        row("frame time, log scroll (p99 of the frames that show a move; worst run)", name,
            (p, "logscroll", "frame_p99_ms"), "ms",
            "every run " + budget if offscreen else budget, holds, agg="max")
        row("frame time, card drag (p99 of the frames that show a move)", name, (p, "drag", "frame_ms"), "ms",
            budget, holds, agg="p99")
        row("CPU in 10 s hidden, after animated cards", name, (p, "hidden", "hidden_cpu_ms"),
            "ms", "≤ 50 ms", lambda v, r: v <= 50)
        banim = med((p, "animated-baseline", "shown_cpu_ms"))
        row("stock: CPU in 10 s, AnimatedImage × 2 (GIF + WebP)", name,
            (p, "animated-baseline", "shown_cpu_ms"), "ms", "—", lambda v, r: True)
        row("CPU in 10 s, log showing the same two animated pictures", name,
            (p, "animated", "shown_cpu_ms"), "ms", "≤ 1.0 × stock", lambda v, r: r <= 1.0, banim)
        row("frames drawn by the window in those 10 s (stock)", name,
            (p, "animated-baseline", "frames_drawn"), "", "(for reference)", lambda v, r: True)
        row("frames drawn by the window in those 10 s (QUIB)", name,
            (p, "animated", "frames_drawn"), "", "(for reference)", lambda v, r: True)
        row("picture frames shown in those 10 s by pictures on screen", name,
            (p, "animated", "frames_on_screen"), "", "(for reference)", lambda v, r: True)
        row("picture frames changed in those 10 s by pictures off screen", name,
            (p, "animated", "frames_off_screen"), "", "0", lambda v, r: v == 0, agg="max")
        row("relaunch: GET /p/ for pictures already shown", name,
            (p, "relaunch", "image_requests"), "", "0", lambda v, r: v == 0)
    # The tray click, the bare tray program and QUIB in the same run, interleaved.
    for loop, loop_name in (("default", "default render loop"), ("basic", "basic render loop")):
        for what, key in (
                ("cold_show_ms", "first show of the window → its first frame (cold)"),
                ("warm_click_ms", "warm click → window's first frame (2nd–20th click)")):
            bare = med(("xcb", f"toggle-bare-{loop}", what))
            same = med(("xcb", f"toggle-picture-{loop}", what))
            row(f"bare tray program: {key}, {loop_name}", "Xvfb + SNI",
                ("xcb", f"toggle-bare-{loop}", what), "ms", "—", lambda v, r: True)
            row(f"same pixels (a screenshot of QUIB's window as one picture): {key}, {loop_name}",
                "Xvfb + SNI", ("xcb", f"toggle-picture-{loop}", what), "ms", "—",
                lambda v, r: True)
            row(f"quib: {key}, {loop_name}", "Xvfb + SNI", ("xcb", f"toggle-quib-{loop}", what),
                "ms", "≤ 1.3 × same pixels", lambda v, r: r <= 1.3, same)
            row(f"quib against the bare program: {key}, {loop_name}", "Xvfb + SNI",
                ("xcb", f"toggle-quib-{loop}", what), "ms", "(for reference)",
                lambda v, r: True, bare)
    # What a user waits for, act by act, on the real program (Xvfb, no tray). On a
    # cached picture each act is within 100 ms and within 4 × COPY MARKDOWN's time.
    markdown = med(("xcb", "acts", "copy_markdown_ms"))
    for key, what, budgeted in (
            ("swipe_to_frame_ms", "→ on the deck → first frame (the card starts to fly)", True),
            ("card_up_to_picture_ms", "the next card made the top card → drawn with its picture", True),
            ("swipe_to_card_picture_ms", "→ on the deck → next card on top with its picture (260 ms of it the fling)", False),
            ("tab_to_frame_ms", "tab switch (Ctrl+2/3/4) → its first frame", True),
            ("stash_picture_ms", "STASH after a swipe → the stashed picture on screen", True),
            ("tap_to_item_picture_cached_ms", "tap on a log tile → item screen with its picture (cached)", True),
            ("next_item_picture_cached_ms", "↓ on the item screen → next picture (shown before as a tile)", True),
            ("next_item_picture_uncached_ms", "↓ on the item screen → next picture (never shown, from the service)", False),
            ("sheet_open_ms", "right click → action sheet's first frame", True),
            ("copy_markdown_ms", "COPY MARKDOWN → clipboard holds it", True),
            ("copy_url_ms", "COPY URL → clipboard holds it", True),
            ("copy_image_ms", "COPY IMAGE (cached picture) → clipboard holds it", True),
            ("push_confirm_to_pushed_ms", "push confirmed (Enter) → \"PUSHED\" on screen", False),
            ("offline_stash_picture_ms", "offline, started again: STASH → the stashed picture on screen", True)):
        # COPY MARKDOWN sets the clipboard within a millisecond or two, less than a
        # frame: 4 × that is held against a frame's time at the least.
        if budgeted:
            row(f"act: {what}", "Xvfb", ("xcb", "acts", key), "ms",
                "≤ 100 ms and ≤ 4 × max(COPY MARKDOWN, 16.7 ms)",
                lambda v, r, m=markdown: v <= 100 and (m is None or v <= 4 * max(m, 16.7)))
        else:
            row(f"act: {what}", "Xvfb", ("xcb", "acts", key), "ms", "(for reference)",
                lambda v, r: True)
    # The soak: a compressed week of use (or the part of it asked for).
    for what, unit, budget, check in (
            ("rss_kib", "KiB", "end ≤ 1.15 × start", lambda s, e: e <= 1.15 * s),
            ("fds", "", "end ≤ start + 4", lambda s, e: e <= s + 4),
            ("threads", "", "end ≤ start + 4", lambda s, e: e <= s + 4)):
        start = med(("xcb", "soak", f"{what}_start"))
        for at in ("start", "end", "max"):
            row(f"soak: {what.replace('_kib', '')} at {at}", "Xvfb", ("xcb", "soak", f"{what}_{at}"),
                unit, budget if at == "end" else "(for reference)",
                (lambda v, r, c=check, s0=start: s0 is not None and c(s0, v)) if at == "end"
                else (lambda v, r: True))
    row("soak: swipes made", "Xvfb", ("xcb", "soak", "swipes"), "",
        "(for reference)", lambda v, r: True)
    row("soak: swipes that did not take", "Xvfb", ("xcb", "soak", "swipes_missed"), "", "0",
        lambda v, r: v == 0)
    row("soak: length", "Xvfb", ("xcb", "soak", "minutes"), "min", "(for reference)",
        lambda v, r: True)
    row("stash add with 100 entries (encode + write, window thread)", "—",
        ("-", "micro", "stash_add_ms"), "ms", "≤ 2 ms median", lambda v, r: v <= 2)
    row("stash add with 100 entries, until flushed to disk (writer thread)", "—",
        ("-", "micro", "stash_add_durable_ms"), "ms", "(for reference)", lambda v, r: True)
    row("decode 100-item listing (Item::fromJson over parsed reply)", "—",
        ("-", "micro", "decode_listing_ms"), "ms", "≤ 1 ms median", lambda v, r: v <= 1)
    row("parse + decode 100-item listing (QJsonDocument + Item::fromJson)", "—",
        ("-", "micro", "parse_decode_listing_ms"), "ms", "(for reference)", lambda v, r: True)

    print("| Measure | Platform | Median | Min–max | × baseline | Budget | |")
    print("|---|---|---|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")


if __name__ == "__main__":
    main()
