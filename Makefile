# Two commands for a newcomer on a fresh Debian 12 machine:
#   make run   installs what is missing, builds, starts the settings program
#   make test  installs what is missing, builds, runs every test
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: run test deps configure build

deps:
	./tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

# Everything: the program, its tests, benchmarks and tools.
build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program's own targets (the program, the control library, the
# guard and the files they read).
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target program
	$(BUILD)/bin/MK586ENL

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
