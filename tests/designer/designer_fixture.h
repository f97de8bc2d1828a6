// A design model with a code editor that is a string and hooks that count
// what the toolbox would have been asked to do.
#pragma once

#include <gtest/gtest.h>

#include "designer/model.h"
#include "designer/numbers.h"

namespace ql::design {

struct StringEditor : CodeEditor {
  Model* model = nullptr;
  Text value;
  Text text() const override { return value; }
  void setText(TextView text) override {
    value = text;
    model->codeChanged();
  }
  // The user's typing: the same notification.
  void type(TextView text) { setText(text); }
};

struct CountingHooks : Hooks {
  Model* model = nullptr;
  int entryChanges = 0, loaded = 0, unloaded = 0, rowResets = 0, propertyModes = 0;
  std::vector<Text> entriesSeen;  // the current entry at each change
  void currentEntryChanged() override {
    ++entryChanges;
    entriesSeen.push_back(model->currentEntry().value_or(u"?"));
  }
  void controlLoaded(Control&) override { ++loaded; }
  void controlsUnloaded() override { ++unloaded; }
  void clearRowTables() override { ++rowResets; }
  void propertiesMode() override { ++propertyModes; }
};

class DesignFixture : public ::testing::Test {
 protected:
  Model model;
  StringEditor editor;
  CountingHooks hooks;

  DesignFixture() {
    editor.model = &model;
    hooks.model = &model;
    model.editor = &editor;
    model.hooks = &hooks;
  }

  // A control placed as the surface places it, named and listed.
  Control& place(int type, TextView name) {
    Control& c = *model.loadControl(type);
    SetTagField(c.tag, name, 1);
    SetTagField(c.tag, decimal(type), 5);
    SetTagField(c.tag, u"T", 6);
    model.addObject(name);
    return c;
  }
};

}  // namespace ql::design
