# Two commands for a newcomer on a fresh Debian 12 machine:
#   make run   installs what is missing, builds, starts the settings program
#   make test  installs what is missing, builds, runs every test
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: run test deps build

deps:
	./tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/MK586ENL

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
