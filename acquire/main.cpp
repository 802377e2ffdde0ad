// quorin-acquire: headless acquisition on real boards, or on the simulated board with --simulated.
#include "acquire/Acquire.h"
#include "device/DriverBackend.h"
#include "device/ftdi/RealBoardBackend.h"
#include "sim/SimulatedBoard.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <iostream>

int main(int argc, char** argv) {
    using namespace quorin::acquire;
    QCoreApplication application(argc, argv);
    // The station's diagnostics on the debug stream ("ok" for each calibration file) are not the tool's
    // to tell: its standard error holds its messages, progress and summary.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const auto parsed = parseOptions(arguments);
    if (const auto* help = std::get_if<HelpText>(&parsed)) {
        std::cout << help->text.toStdString();
        return Done;
    }
    if (const auto* usage = std::get_if<UsageError>(&parsed))
        return failWith(BadUsage, usage->message);
    const AcquireOptions& options = std::get<AcquireOptions>(parsed);
    if (options.simulated) {
        const auto backend = quorin::sim::installSimulatedBackend();
        using quorin::sim::LightSource;
        if (options.scene)
            backend->board()->setLightSource(*options.scene == Scene::Dark    ? LightSource::Dark
                                             : *options.scene == Scene::Light ? LightSource::FullLight
                                                                              : LightSource::Scene);
    } else {
        quorin::driver::installBackend(quorin::driver::makeRealBoardBackend());
    }
    return runAcquire(options);
}
