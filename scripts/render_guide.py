#!/usr/bin/python3
"""Renders docs/guide.md into one self-contained HTML page (the program
serves it at /guide; the installer and the zip carry it as "Vistrel
Guide.html"). Uses Debian's python3-markdown.

Usage: render_guide.py <guide.md> <output.html>
"""
import sys

import markdown

STYLE = """
  body { margin: 0; padding: 24px; background: #070b12; color: #f8fafc;
         font-family: system-ui, "Segoe UI", Roboto, sans-serif; font-size: 17px; line-height: 1.6; }
  main { max-width: 760px; margin: 0 auto; }
  h1 { font-size: 30px; } h2 { font-size: 22px; color: #2dd4bf; margin-top: 32px; }
  a { color: #5eead4; }
  code { font-family: ui-monospace, Consolas, monospace; background: #1e293b; padding: 1px 5px; border-radius: 4px; }
  table { border-collapse: collapse; margin: 12px 0; }
  th, td { border: 1px solid #475569; padding: 6px 10px; text-align: left; vertical-align: top; }
  th { background: #162235; }
  @media (forced-colors: active) { th, td { border-color: CanvasText; } }
"""


def main():
    source, output = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as text:
        body = markdown.markdown(text.read(), extensions=["tables"], output_format="html")
    page = ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
            "<title>Vistrel Guide</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n<main>\n"
            + body + "\n</main>\n</body>\n</html>\n")
    with open(output, "w", encoding="utf-8", newline="\n") as out:
        out.write(page)


if __name__ == "__main__":
    main()
