#pragma once
// Qt's own texts (standard buttons, file dialogs) and its dates and numbers
// in Japanese, whatever the machine's locale: the program's screens are
// Japanese throughout.
class QCoreApplication;

namespace mk {

// Makes Japanese the program's locale and loads Qt's Japanese translations
// when they are installed; false when they are not.
bool installJapaneseTranslations(QCoreApplication& app);

} // namespace mk
