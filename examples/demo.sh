#!/usr/bin/env bash
echo "demo: not built yet (comes with the profile service)"
