#pragma once

namespace tamsor::toolkit {

// Makes the toolkit's own texts (standard buttons such as OK and Cancel, stock
// dialogs) read Chinese, as the program's own texts do, by installing Qt's
// qtbase_zh_CN translation from the system's Qt translations. False when it is
// not installed; the toolkit then keeps its English texts.
bool InstallToolkitTranslation();

}  // namespace tamsor::toolkit
