// A Secret Service that is there and never answers: it owns org.freedesktop.secrets on the
// session bus and swallows every call. Prints "ready" once the name is its own. For the
// stuck-keyring test, which runs it on a bus of its own.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusVirtualObject>

#include <cstdio>

namespace {

class Silent : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  Silent silent;
  if (!bus.isConnected() || !bus.registerVirtualObject("/", &silent, QDBusConnection::SubPath) ||
      !bus.registerService("org.freedesktop.secrets")) {
    std::fprintf(stderr, "silent_secret_service: %s\n",
                 bus.lastError().message().toLocal8Bit().constData());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return application.exec();
}
