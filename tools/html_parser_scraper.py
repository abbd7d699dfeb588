#!/usr/bin/env python3
"""A plain scraper of the WSPRnet spot listing on Python's html.parser, as a yardstick for
Spotmira's parse: the same page, the same cell texts per row. Prints the best time of a few
runs in milliseconds and the number of rows read.

Usage: html_parser_scraper.py PAGE_FILE [RUNS]
"""
import sys
import time
from html.parser import HTMLParser


class SpotTableScraper(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows = []
        self._row = None
        self._cell = None

    def handle_starttag(self, tag, attrs):
        if tag == "tr" and any(name == "id" for name, _ in attrs):
            self._row = []
        elif tag == "td" and self._row is not None:
            self._cell = []

    def handle_endtag(self, tag):
        if tag == "td" and self._cell is not None:
            self._row.append("".join(self._cell).strip("\xa0 "))
            self._cell = None
        elif tag == "tr" and self._row is not None:
            self.rows.append(",".join(self._row) + ",")
            self._row = None

    def handle_data(self, data):
        if self._cell is not None:
            self._cell.append(data)


def main():
    page = open(sys.argv[1], encoding="latin-1").read()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    best = None
    rows = 0
    for _ in range(runs):
        start = time.perf_counter()
        scraper = SpotTableScraper()
        scraper.feed(page)
        scraper.close()
        elapsed = time.perf_counter() - start
        rows = len(scraper.rows)
        best = elapsed if best is None else min(best, elapsed)
    print(f"{best * 1000:.2f} ms, {rows} rows")


if __name__ == "__main__":
    main()
