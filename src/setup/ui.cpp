/*
 * Holds the headings that the console and the windows share, and carries out the console side of
 * the setup interface. Output goes to standard error through say, which puts the title before each
 * line; ask alone also reads an answer from standard input.
 */
#include "setup/ui.h"

#include <unistd.h>

#include <iostream>
#include <string_view>

namespace ql::setup {

const char* const ScanHeading = "Сканирую реестр...";
const char* const RegisterHeading = "Регистрирую компоненты...";

namespace {

// Every line of the text led by the title.
void say(const std::string& title, std::string_view text) {
  // "a\nb" prints two titled lines, and an empty text still prints one with the title alone.
  while (true) {
    const size_t end = text.find('\n');
    std::cerr << title << ": " << text.substr(0, end) << "\n";
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  std::cerr.flush();
}

}  // namespace

bool isYes(const std::string& answer) {
  // The Cyrillic letters take two bytes each in UTF-8, so whole strings are compared, not single
  // chars. Only the start counts: "да" and "yes" agree, while an empty answer or a leading blank
  // does not.
  for (std::string_view yes : {"д", "Д", "y", "Y"})
    if (answer.starts_with(yes)) return true;
  return false;
}

void ConsoleUi::showScan() { say(title_, ScanHeading); }

void ConsoleUi::showRegistering() { say(title_, RegisterHeading); }

void ConsoleUi::showError(const std::string& first, const std::string& second) {
  say(title_, first);
  // The second line may be empty, as when the registry scan fails; no bare title is printed then.
  if (!second.empty()) say(title_, second);
}

void ConsoleUi::message(const std::string& title, const std::string& text) { say(title, text); }

bool ConsoleUi::ask(const std::string& title, const std::string& text) {
  std::cerr << title << ": " << text << " (д/н)? ";
  std::cerr.flush();
  std::string answer;
  // getline fails when the input ends before any character, and that counts as a no.
  const bool answered = bool(std::getline(std::cin, answer));
  if (!isatty(STDIN_FILENO)) std::cerr << answer << "\n";  // what a pipe answered shows in the text
  return answered && isYes(answer);
}

}  // namespace ql::setup
