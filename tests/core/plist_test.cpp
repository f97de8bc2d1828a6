/*
 * Checks how PROPLIST shows an atom's classes and property list as one list, and how SPROPL stores
 * such a list back. Plain atoms take a new list freely, while atoms that stand for resources are
 * restricted: some refuse every change tried here, and windows and controls need a list of the
 * right shape and the host's consent. The fixture's host records the lists it is asked to apply,
 * so the tests can tell a refusal by the host from one made before it was asked. `CheckObjPlist`,
 * the shape test, and `PlistGet`, the lookup, are also called directly.
 */
#include "builtin_fixture.h"
#include "core/plist.h"

namespace ql {
namespace {

struct PlistTest : BuiltinTest {
  // An atom with classes and a property list read from text.
  Atom* make(const char* name, uint32_t cls, const char* plist) {
    // Class and list are overwritten, so using a name again in a loop starts from a known state.
    Atom* a = atom(name);
    a->cls = cls;
    assign(a->plist, read(plist).get());
    return a;
  }
  std::string spropl(Atom* a, const char* list) {
    Ref l = read(list);
    // The parameter `list` hides the fixture's method of that name, hence `this->`.
    return run("SPROPL", this->list({a, l.get()}).get());
  }
  std::string proplist(Atom* a) { return run("PROPLIST", list({a}).get()); }
};

constexpr const char* windowPlist = "(WIDTH 100 HEIGHT 50 TITLE \"w\" BACKCOLOR &HFF WINHANDLE 1)";
constexpr const char* controlPlist =
    "(OWNER D TYPE 1 LEFT 0 TOP 0 WIDTH 9 HEIGHT 9 FONT F FORECOLOR 0 BACKCOLOR 0 TEXT \"\" "
    "ALIGN 0 VISIBLE T)";

TEST_F(PlistTest, ProplistListsClassesBeforeTheList) {
  EXPECT_EQ(run("PROPLIST", "(5)"), "(FIXED)");
  EXPECT_EQ(run("PROPLIST", "(NIL)"), "(APVAL)");
  EXPECT_EQ(run("PROPLIST", "(PLAIN)"), "NIL");
  EXPECT_EQ(run("PROPLIST", "()"), "error: PROPLIST: опущен аргумент");
  EXPECT_EQ(run("PROPLIST", "((A))"), "error: PROPLIST: Аргумент - не атом");
  Atom* odd = make("ODD", Cls::Complex | Cls::Rational | Cls::File | Cls::Control | Cls::Apval |
                              Cls::Fsubr, "(K V)");
  // The classes are bits and carry no order of their own; PROPLIST lists them in a fixed one,
  // ahead of the stored elements.
  EXPECT_EQ(proplist(odd), "(FSUBR APVAL CONTROL FILE RATIONAL CPLX K V)");
}

TEST_F(PlistTest, ProplistSharesTheListItself) {
  Atom* a = make("A", 0, "(A 1)");
  // Without classes there is nothing to put in front, so the stored list itself is returned.
  EXPECT_EQ(call("PROPLIST", list({a}).get()).get(), a->plist);
  Atom* f = make("F", Cls::Expr, "(DOC 1)");
  Ref shown = call("PROPLIST", list({f}).get());
  EXPECT_EQ(print(shown.get()), "(EXPR DOC 1)");
  // Only the class part is new; the tail is the atom's own list, so a change made in that tail
  // would show in the atom too.
  EXPECT_EQ(asPair(shown.get())->cdr, f->plist);
}

TEST_F(PlistTest, SproplStoresTheListWithoutClassAtoms) {
  Atom* f = make("F", Cls::Expr, "(DOC 1)");
  Ref old = f->plist;
  EXPECT_EQ(spropl(f, "(EXPR DOC 2)"), "(DOC 2)");
  EXPECT_EQ(print(f->plist), "(DOC 2)");
  Ref shown = call("PROPLIST", list({f}).get());
  // Feeds PROPLIST's own output back: EXPR is taken off again, so the round trip leaves the stored
  // elements as they were.
  EXPECT_EQ(print(call("SPROPL", list({f, shown.get()}).get()).get()), "(DOC 2)");
  EXPECT_NE(f->plist, asPair(shown.get())->cdr);  // a new spine

  Atom* half = make("1/2", Cls::Rational, "(A 1)");
  EXPECT_EQ(spropl(half, "(RATIONAL A 1)"), "(A 1)");
  Atom* c = make("#C(1 2)", Cls::Complex, "NIL");
  // CPLX stays in the stored list, while EXPR and RATIONAL are taken off.
  EXPECT_EQ(spropl(c, "(CPLX A 1)"), "(CPLX A 1)");
  EXPECT_EQ(spropl(f, "NIL"), "NIL");
  // Storing NIL leaves a null pointer, not the NIL atom.
  EXPECT_EQ(f->plist, nullptr);
}

TEST_F(PlistTest, SproplRefusals) {
  Atom* a = make("A", 0, "(K 1)");
  EXPECT_EQ(run("SPROPL", "(A)"), "error: SPROPL: Длина списка аргументов не равна двум");
  EXPECT_EQ(run("SPROPL", "(A NIL NIL)"), "error: SPROPL: Длина списка аргументов не равна двум");
  EXPECT_EQ(run("SPROPL", "((A) NIL)"), "error: SPROPL: Первый аргумент - не атом");
  EXPECT_EQ(run("SPROPL", "(A 5)"), "error: SPROPL: Второй аргумент - не список");
  EXPECT_EQ(run("SPROPL", "(A (K . 1))"), "error: SPROPL: Второй аргумент - не список");
  // The atom A has no class, and a list that opens with the class atom FIXED is refused for it.
  EXPECT_EQ(run("SPROPL", "(A (FIXED 1))"), "error: SPROPL: Недопустимая модификация списка свойств");
  // None of the refused calls has touched the list. The A read from text is the same atom as `a`.
  EXPECT_EQ(print(a->plist), "(K 1)");
}

TEST_F(PlistTest, FilesBlobsAutomationAndHashTablesKeepTheirLists) {
  struct {
    uint32_t cls;
    const char* plist;
    const char* shaped;  // a list of the right shape
    const char* refusal;
  } cases[] = {
      {Cls::File, "(FNAME \"f\" FHANDLE 3 FMODE 1)", "(FILE FName \"g\" FHandle 3 FMode 1)",
       "error: SPROPL: Попытка модификации списка свойств файла"},
      {Cls::Blob, "(SIZE 8 BLOBHANDLE 1)", "(BLOB Size 9 BLOBHANDLE 1)",
       "error: SPROPL: Попытка модификации списка свойств BLOBa"},
      {Cls::Com, "(LIB \"x\" COMHANDLE 1)", "(COM Lib \"y\" ComHandle 1)",
       "error: SPROPL: Попытка модификации списка свойств COM-объекта"},
      {Cls::Hash, "(COUNTER 0 HASHHANDLE 1)", "(HASH COUNTER 5 HASHHANDLE 1)",
       "error: SPROPL: Недопустимая модификация списка свойств"},
  };
  // A list in the class's shape gets the refusal meant for that class, while NIL and the atom's
  // own list without its class atom get the general one. Hash tables get the general one in all
  // three calls, in line with `CheckObjPlist`, which rejects the HASH list in ResourceShapes.
  for (const auto& c : cases) {
    Atom* r = make("RES", c.cls, c.plist);
    EXPECT_EQ(spropl(r, c.shaped), c.refusal) << c.plist;
    EXPECT_EQ(spropl(r, "NIL"), "error: SPROPL: Недопустимая модификация списка свойств");
    EXPECT_EQ(spropl(r, c.plist), "error: SPROPL: Недопустимая модификация списка свойств");
    EXPECT_EQ(print(r->plist), c.plist);
  }
}

TEST_F(PlistTest, WindowListsGoThroughTheHost) {
  Atom* w = make("W", Cls::Window, windowPlist);
  const std::string refused = "error: SPROPL: Недопустимая модификация списка свойств графического окна";
  // The host refuses until the windows exist.
  EXPECT_EQ(spropl(w, "(WINDOW WIDTH 1 HEIGHT 1 TITLE \"w\" BACKCOLOR 0 WINHANDLE 1)"), refused);
  // The host was asked although it refused. This is an ASSERT because the next check reads the
  // first entry.
  ASSERT_EQ(host.applied.size(), 1u);
  EXPECT_EQ(print(host.applied[0].get()), "(WINDOW WIDTH 1 HEIGHT 1 TITLE \"w\" BACKCOLOR 0 WINHANDLE 1)");
  host.accept = true;
  // Another handle is refused without asking the host.
  EXPECT_EQ(spropl(w, "(WINDOW WIDTH 1 HEIGHT 1 TITLE \"w\" BACKCOLOR 0 WINHANDLE 2)"), refused);
  // The host would now accept, so the unchanged count shows that handle 2 against the stored 1 was
  // refused beforehand.
  EXPECT_EQ(host.applied.size(), 1u);
  EXPECT_EQ(print(w->plist), windowPlist);

  Ref shown = call("PROPLIST", list({w}).get());
  // PROPLIST's output has the right shape and the same handle, so it is accepted; what is stored
  // and returned lacks the leading WINDOW.
  EXPECT_EQ(print(call("SPROPL", list({w, shown.get()}).get()).get()), windowPlist);
  // The stored list is tagged as protected, the tag that makes RPLACA and RPLACD refuse a pair.
  EXPECT_TRUE(w->plist->tag & Tag::Protected);
  EXPECT_EQ(host.applied.back(), shown.get());  // the list as given, class atom first
}

TEST_F(PlistTest, ControlsKeepOwnerAndType) {
  host.accept = true;
  Atom* c = make("C", Cls::Control, controlPlist);
  Ref shown = call("PROPLIST", list({c}).get());
  EXPECT_EQ(print(call("SPROPL", list({c, shown.get()}).get()).get()), controlPlist);
  // The + 1 skips the opening parenthesis of `controlPlist`, so that CONTROL becomes the first
  // element.
  std::string other = "(CONTROL " + std::string(controlPlist + 1);
  other.replace(other.find("OWNER D"), 7, "OWNER E");
  // The host accepts everything here, so this refusal of a changed owner does not come from it.
  EXPECT_EQ(spropl(c, other.c_str()),
            "error: SPROPL: Недопустимая модификация списка свойств контрола");
}

TEST_F(PlistTest, ResourceShapes) {
  // A shape is the class atom followed by fixed keys, each with a value: 25 elements for a
  // control, 27 with VALUE. TYPE 6.6 rounds to 7 and so needs VALUE; type 8 must not have it. The
  // window list that ends in X has the 11 elements of a good one but no class atom in front, so
  // length alone does not decide. An atom without a class takes any list, even a dotted pair.
  struct {
    uint32_t cls;
    const char* list;
    bool fits;
  } cases[] = {
      {Cls::Control, "(CONTROL OWNER D TYPE 1 LEFT 0 TOP 0 WIDTH 9 HEIGHT 9 FONT F FORECOLOR 0 "
                     "BACKCOLOR 0 TEXT \"\" ALIGN 0 VISIBLE T)", true},
      // 23 elements: VISIBLE missing.
      {Cls::Control, "(CONTROL OWNER D TYPE 1 LEFT 0 TOP 0 WIDTH 9 HEIGHT 9 FONT F FORECOLOR 0 "
                     "BACKCOLOR 0 TEXT \"\" ALIGN 0)", false},
      // Types 6 and 7 (rounded) carry a VALUE before VISIBLE.
      {Cls::Control, "(CONTROL OWNER D TYPE 6 LEFT 0 TOP 0 WIDTH 9 HEIGHT 9 FONT F FORECOLOR 0 "
                     "BACKCOLOR 0 TEXT \"\" ALIGN 0 VISIBLE T)", false},
      {Cls::Control, "(CONTROL OWNER D TYPE 6.6 LEFT 0 TOP 0 WIDTH 9 HEIGHT 9 FONT F FORECOLOR 0 "
                     "BACKCOLOR 0 TEXT \"\" ALIGN 0 VALUE 1 VISIBLE T)", true},
      {Cls::Control, "(CONTROL OWNER D TYPE 8 LEFT 0 TOP 0 WIDTH 9 HEIGHT 9 FONT F FORECOLOR 0 "
                     "BACKCOLOR 0 TEXT \"\" ALIGN 0 VALUE 1 VISIBLE T)", false},
      {Cls::Dialog, "(DIALOG WIDTH 1 HEIGHT 1 TITLE T BACKCOLOR 0 DLGHANDLE 1)", true},
      {Cls::Dialog, "(DIALOG WIDTH 1 HEIGHT 1 TITLE T BACKCOLOR 0 WINHANDLE 1)", false},
      {Cls::Window, "(WINDOW WIDTH 1 HEIGHT 1 TITLE T BACKCOLOR 0 WINHANDLE 1)", true},
      {Cls::Window, "(WIDTH 1 HEIGHT 1 TITLE T BACKCOLOR 0 WINHANDLE 1 X)", false},
      {Cls::Blob, "(BLOB SIZE 1 BLOBHANDLE 1)", true},
      {Cls::Blob, "(BLOB SIZE 1 BLOBHANDLE)", false},
      {Cls::Hash, "(HASH COUNTER 1 HASHHANDLE 1)", false},
      {0, "(ANY . THING)", true},
  };
  for (const auto& c : cases) {
    Atom* x = make("X", c.cls, "NIL");
    EXPECT_EQ(CheckObjPlist(m, x, read(c.list).get()), c.fits) << c.list;
  }
}

TEST_F(PlistTest, PlistGetReadsTheElementAfterTheKey) {
  Ref l = read("(A 1 B A C)");
  Atom* a = atom("A");
  // A occurs twice; the first match wins, giving 1 and not C.
  EXPECT_EQ(print(PlistGet(m, l.get(), a)), "1");
  EXPECT_EQ(print(PlistGet(m, l.get(), atom("1"))), "B");  // values are scanned too
  // C is the last element, so nothing follows it, and the answer is null just as for the absent D.
  EXPECT_EQ(PlistGet(m, l.get(), atom("C")), nullptr);
  EXPECT_EQ(PlistGet(m, l.get(), atom("D")), nullptr);
}

TEST_F(PlistTest, DumpLines) {
  // PROPLIST without an argument writes no entry line, only the exit. SPROPL writes its entry line
  // before it counts the arguments, so the missing second one shows as NIL.
  auto lines = dumpLines([&] {
    run("PROPLIST", "()");
    run("PROPLIST", "(5)");
    run("SPROPL", "(A)");
  });
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "PROPLIST выход: Рез=ERRSTATE", "PROPLIST вход: A=5",
                       "PROPLIST выход: Рез=(FIXED)", "SPROPL вход: A1=A A2=NIL",
                       "SPROPL выход: Рез=ERRSTATE"}));
  // The depth must come out even although the first call wrote an exit line without an entry line.
  EXPECT_EQ(m.dump.depth, 0);
}

}  // namespace
}  // namespace ql
