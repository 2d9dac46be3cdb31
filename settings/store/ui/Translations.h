#pragma once
// Qt's own texts (standard buttons, file dialogs) in Japanese, whatever the
// machine's locale: the program's screens are Japanese throughout.
class QCoreApplication;

namespace mk {

// Loads Qt's Japanese translations when they are installed; false when not.
bool installJapaneseTranslations(QCoreApplication& app);

} // namespace mk
