// The program's entry: the main window until it is closed, then an immediate end.
#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/ma2_gui_app.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Never destroyed: the process ends below without unwinding, while runs may still use it.
  auto app = std::make_unique<plexaro::app::MA2GuiApp>();
  app->root->show();
  const int code = application.exec();
  // Runs may still be working on their own threads; end without running static destructors
  // under them. std::_Exit rather than std::quick_exit, which MinGW's library lacks.
  std::cout.flush();
  std::fflush(nullptr);
  std::_Exit(code);
}
