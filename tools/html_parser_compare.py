#!/usr/bin/env python3
"""Python's html.parser scraper and Spotmira's listing parser on the same page, in one
process, taking turns (each goes first every other round), each timed on this thread's
processor time. Prints both medians and the median of the rounds' ratios (scraper / parser).

Usage: html_parser_compare.py PROBE_LIBRARY PAGE_FILE [ROUNDS]
  PROBE_LIBRARY: build/bench/libspotmira_parse_probe.so
  PAGE_FILE: written by build/bench/bench_spot_path --write-page PAGE_FILE
"""
import ctypes
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from html_parser_scraper import SpotTableScraper  # noqa: E402


def main():
    probe = ctypes.CDLL(sys.argv[1])
    probe.spotmira_parse_page.argtypes = [ctypes.c_char_p, ctypes.c_long]
    probe.spotmira_parse_page.restype = ctypes.c_long
    page_bytes = open(sys.argv[2], "rb").read()
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 15

    def scrape():
        # The scraper's own reading of the bytes is part of its work, as the parser's is.
        scraper = SpotTableScraper()
        scraper.feed(page_bytes.decode("latin-1"))
        scraper.close()
        return len(scraper.rows)

    def parse():
        return probe.spotmira_parse_page(page_bytes, len(page_bytes))

    def timed(work):
        start = time.thread_time_ns()
        rows = work()
        return time.thread_time_ns() - start, rows

    scraper_ns, parser_ns, ratios = [], [], []
    for round_number in range(rounds):
        if round_number % 2 == 0:
            (s, s_rows), (p, p_rows) = timed(scrape), timed(parse)
        else:
            (p, p_rows), (s, s_rows) = timed(parse), timed(scrape)
        if s_rows != p_rows:
            sys.exit(f"the two read different rows: {s_rows} and {p_rows}")
        scraper_ns.append(s)
        parser_ns.append(p)
        ratios.append(s / p)
    print(f"html.parser {statistics.median(scraper_ns) / 1e6:.2f} ms, "
          f"ParseSpotTable {statistics.median(parser_ns) / 1e6:.3f} ms, "
          f"{s_rows} rows; ratio (median of {rounds} rounds) {statistics.median(ratios):.0f}")


if __name__ == "__main__":
    main()
