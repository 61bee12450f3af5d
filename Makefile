# Front door to the CMake build.
#   make run                 build, then start the program
#   make test                install what the tests need, build, run every test
#   make test SANITIZE=1     the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   make package             the Debian package, in build-deb/

SANITIZE ?=
WERROR ?= $(if $(CI),ON,OFF)
BUILD ?= $(if $(SANITIZE),build-sanitize,build)
CMAKE_FLAGS = -G Ninja -DGRIDPIN_WERROR=$(WERROR) -DGRIDPIN_SANITIZE=$(if $(SANITIZE),ON,OFF)
JOBS ?= $(shell nproc)

.PHONY: all run test package package-check configure clean

all: configure
	cmake --build $(BUILD)

configure:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DGRIDPIN_TESTS=ON

# The console programs build with the "console" packages alone.
run:
	tools/deps console
	cmake -S . -B build-run -G Ninja -DGRIDPIN_TESTS=OFF -DGRIDPIN_MAP=OFF >/dev/null
	cmake --build build-run --target gridpin2 gridpin3demo
	mkdir -p build-run/maps && cp examples/demo-map build-run/maps/demo-map
	cd build-run/maps && ../gridpin3demo

test:
	tools/deps console map test
	tools/gpx-schema $(BUILD)/schemas/gpx11.xsd
	$(MAKE) all BUILD=$(BUILD)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The Debian package, in build-deb/; package-check also lints it, builds it a
# second time to compare, and runs the programs it installs.
package:
	tools/deps console map package
	tools/build-deb build-deb

package-check: package
	tools/check-package build-deb

clean:
	rm -rf build build-sanitize build-release build-run build-deb
