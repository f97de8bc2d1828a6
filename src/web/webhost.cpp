/*
 * Supplies what the core asks of the web host: messages as lines on standard error, the tables of
 * builtins the worker adds, and the test for names it leaves out. main gives webOmits to the
 * Machine when it is made, and the tables from extraBindings are bound when InitLispWeb creates
 * the system atoms, so both take effect at start-up, before the first request is read.
 */
#include "web/webhost.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "web/snapshots.h"
#include "web/workspace.h"

namespace ql {

void WebHost::message(TextView text) {
  // Goes out by its length and not as a format, so percent signs and zero bytes in the text are
  // written as they are.
  std::string s = "[Quillane] " + toUtf8(text) + "\n";
  std::fwrite(s.data(), 1, s.size(), stderr);
}

namespace {

// Builtins the worker registers but has no handler for.
const Binding unhandled[] = {{u"EXIT", nullptr}, {u"BOUNDP", nullptr}, {u"SLEEP*", nullptr}};

// Sorted, for a binary search; every name is upper case.
constexpr auto omitted = std::to_array<std::u16string_view>({
    u"ASK", u"ASSERT", u"BIT2BLO", u"BLO2BIT", u"BLO2FIX", u"BLO2FLO", u"BLO2STR", u"BLOB",
    u"BLOCOPY", u"BLOCREATE", u"BLODESTROY", u"BLODUMP*", u"BLOEQ", u"BLOFBLO", u"BLOFBYT",
    u"BLOFFLO", u"BLOFILL", u"BLOFINT", u"BLOFLNG", u"BLOFSTR", u"BLOREPLACE", u"CALLAPI", u"CLS",
    u"COM", u"COMCREATEOBJECT", u"COMDESTROYOBJECT", u"COMGETOBJECT", u"COMINTERFACE", u"COMMETHOD",
    u"COMMETHODB", u"COMMETHODO", u"COMPROPGET", u"COMPROPGETB", u"COMPROPGETO", u"COMPROPLET",
    u"CONTROL", u"DEBUG", u"DIALOG", u"DLGADDCONTROL", u"DLGADDITEM", u"DLGCLEARLIST",
    u"DLGCNTHIDESHOW", u"DLGCREATE", u"DLGDELITEM", u"DLGDESTROY", u"DLGGETCHKOPT", u"DLGGETLIST",
    u"DLGGETTEXT", u"DLGHIDE", u"DLGPUTLIST", u"DLGPUTPICTURE", u"DLGPUTTEXT", u"DLGREFRESH",
    u"DLGSELITEM", u"DLGSETEVENT", u"DLGSHOW", u"DLGSHOWEVENT", u"ECHO", u"ENUMPROCESSMODULES",
    u"ENUMWINDOWS", u"FILCLOSE", u"FILCLOSEALL", u"FILE", u"FILEOF", u"FILEXISTP", u"FILGETBLO",
    u"FILGETLINE", u"FILGETSTRCOUNT", u"FILLOC", u"FILLOF", u"FILOPEN", u"FILPUTBLO", u"FILPUTLINE",
    u"FILSEEK", u"FIX2BLO", u"FLO2BLO", u"FLO2RAT", u"FREELIBRARY", u"GRWARC", u"GRWARCE",
    u"GRWBEZIER", u"GRWCIRCLE", u"GRWCLS", u"GRWCREATE", u"GRWDESTROY", u"GRWDESTROYALL",
    u"GRWDRAW", u"GRWELLIPSE", u"GRWFILL", u"GRWFONT", u"GRWFRECT", u"GRWHIDE", u"GRWHIDEALL",
    u"GRWINKEY", u"GRWLINE", u"GRWLOADPIC", u"GRWPOINT", u"GRWPRINT", u"GRWPSET", u"GRWRECT",
    u"GRWREFRESH", u"GRWRGB", u"GRWSAVEPIC", u"GRWSCALE", u"GRWSETPARM", u"GRWSHOW", u"GRWSHOWALL",
    u"GRWTEXTH", u"GRWTEXTW", u"GRWTRANSPARENT", u"INPUT", u"LOADLIBRARY", u"LOG*", u"PHIDE",
    u"PSHOW", u"RAT2FLO", u"RAT2STR", u"READ", u"REFRESH", u"REGCLOSEKEY", u"REGCREATEKEY",
    u"REGDELETEKEY", u"REGDELETEVALUE", u"REGENUMKEY", u"REGENUMVALUE", u"REGOPENKEY",
    u"REGQUERYVALUE", u"REGSETVALUE", u"SAY", u"STR2BLO", u"SYSARGC", u"SYSARGV", u"SYSCHDIR",
    u"SYSCOMPNAME", u"SYSCOPY", u"SYSDATE", u"SYSDIR", u"SYSDISKSPACE", u"SYSDRIVETYPE", u"SYSENV",
    u"SYSERASE", u"SYSEXEC", u"SYSGETATTR", u"SYSGETCOLOR", u"SYSGETFONT", u"SYSGETOPENNAME",
    u"SYSGETSAVENAME", u"SYSGETTICK", u"SYSHOME", u"SYSLOGICALDRIVES", u"SYSMEMSTATUS",
    u"SYSMETRICS", u"SYSMKDIR", u"SYSMODE", u"SYSOSVER", u"SYSRENAME", u"SYSRMDIR", u"SYSSETATTR",
    u"SYSSHELL", u"SYSSYSDIR", u"SYSTIME", u"SYSTMPDIR", u"SYSTMPFILE", u"SYSUSERNAME",
    u"SYSWINDIR", u"TIMACTIVEP", u"TIMSTART", u"TIMSTOP", u"UNLOG*", u"WINDOW", u"WRITEIMAGE",
});

}  // namespace

std::span<const std::span<const Binding>> WebHost::extraBindings() const {
  // Static because the returned span points at this array and has to stay valid after the call.
  // The spans in it are taken on the first call and kept for the life of the process.
  static const std::span<const Binding> tables[] = {snapshotTable, workspaceTable, unhandled};
  return tables;
}

bool webOmits(TextView name) {
  Text upper = toUpper(name);
  // The search relies on omitted being sorted: a BEEP appended after WRITEIMAGE would not be
  // found. Upper-casing first lets the name come in either case, so filopen becomes FILOPEN and
  // gives true, while car gives false.
  return std::binary_search(omitted.begin(), omitted.end(), std::u16string_view(upper));
}

}  // namespace ql
