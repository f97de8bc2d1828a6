/*
 * Gathers the builtin tables and image records that the window modules define, so that callers
 * reach them through two functions. guiBindings hands out the tables in the listed order;
 * guiImageSection picks a record by its kind.
 */
#include "gui/guibindings.h"

namespace ql {

// A window subsystem adds its table here (declared extern, defined at the
// bottom of its module).
extern const std::span<const Binding> commonDialogTable;
// A const object at namespace scope is local to its file by default, so the definition needs
// extern as well as the declaration here, or linking fails.
extern const std::span<const Binding> graphicsWindowTable;
extern const std::span<const Binding> graphicsArrangeTable;
extern const std::span<const Binding> graphicsDrawingTable;
extern const std::span<const Binding> dialogTable;
extern const std::span<const Binding> dialogAddControlTable;
extern const std::span<const Binding> dialogListTable;
extern const std::span<const Binding> dialogControlTable;
extern const std::span<const Binding> dialogEventTable;
extern const std::span<const Binding> dialogShowTable;
extern const std::span<const Binding> graphicsTextTable;
extern const std::span<const Binding> graphicsTurtleTable;
extern const std::span<const Binding> graphicsPictureTable;
extern const ImageSection windowImageSection;
extern const ImageSection dialogImageSection;
extern const ImageSection controlImageSection;

std::span<const std::span<const Binding>> guiBindings() {
  // Static because the returned span points into this array, which must outlive the call.
  // Declaring a table above is not enough: its builtins are offered only once it is listed here.
  static const std::span<const Binding> tables[] = {
      commonDialogTable,
      graphicsWindowTable,
      graphicsArrangeTable,
      graphicsDrawingTable,
      dialogTable,
      dialogAddControlTable,
      dialogListTable,
      dialogControlTable,
      dialogEventTable,
      dialogShowTable,
      graphicsTextTable,
      graphicsTurtleTable,
      graphicsPictureTable,
  };
  return tables;
}

const ImageSection* guiImageSection(ImageSectionKind kind) {
  switch (kind) {
    case ImageSectionKind::Windows: return &windowImageSection;
    case ImageSectionKind::Dialogs: return &dialogImageSection;
    case ImageSectionKind::Controls: return &controlImageSection;
    // A kind without a case here yields nullptr, so callers must test the result.
    default: return nullptr;
  }
}

}  // namespace ql
