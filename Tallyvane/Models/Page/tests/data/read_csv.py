# Reads a CSV file with Python's csv module and prints its rows as JSON, so a test can compare
# what a spreadsheet-style reader sees with the rows that were written.
import csv
import json
import sys

with open(sys.argv[1], newline="", encoding="utf-8") as source:
    data = source.read()
print(json.dumps({"bom": data.startswith("\ufeff"), "rows": list(csv.reader(data.splitlines(keepends=True)))}))
