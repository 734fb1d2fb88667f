// The program's entry: the main window until it is closed; then its runs are told to stop and
// waited for (the window's destructor) before the program ends.
#include <QApplication>
#include <QWidget>

#include <memory>

#include "app/ma2_gui_app.h"
#include "app/ui_helpers.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  auto app = std::make_unique<plexaro::app::MA2GuiApp>();
  plexaro::app::place_in_middle_of_screen(app->root.get());
  app->root->show();
  const int code = application.exec();
  app.reset();
  return code;
}
