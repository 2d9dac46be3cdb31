# Two commands for a newcomer on a fresh Debian 12 machine:
#   make run   installs what is missing, builds, starts the settings program
#   make test  installs what is missing, builds, runs every test
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: run test deps configure build walk-asan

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

# The screen walk under AddressSanitizer and UBSan, in a build folder of its
# own holding only what the walk needs. Any report ends the run as a failure.
ASAN_BUILD ?= build-asan
walk-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DMK_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target screen_walk_tests
	cd $(ASAN_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:halt_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest -R '^screen_walk_tests$$' --output-on-failure
