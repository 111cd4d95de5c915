// A program outside the repository built against the installed library:
// loads the description named on its command line, evaluates every degree
// and prints one line per note, the degree and its cents as the shortest
// decimal that reads back to the float ("null" when it is not finite), the
// very text of the "cents" the JSON results of vrl hold.
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <string>

#include <vrl/description.h>
#include <vrl/error.h>
#include <vrl/evaluation.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: outside_project DESCRIPTION\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "outside_project: cannot open " << argv[1] << '\n';
    return 1;
  }
  try {
    const vrl::Description d = vrl::load_description(file, argv[1]);
    for (const vrl::NoteResult& note : vrl::evaluate(d, 0)) {
      std::string cents = "null";
      if (std::isfinite(note.CENTS)) {
        char text[32];
        cents.assign(text, std::to_chars(text, text + sizeof text, note.CENTS).ptr);
      }
      std::cout << note.degree << ' ' << cents << '\n';
    }
  } catch (const vrl::Error& e) {
    std::cerr << "outside_project: " << e.what() << '\n';
    return 1;
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
