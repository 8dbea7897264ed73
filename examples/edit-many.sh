find backup -type f ! -name '*.txt' -exec sh -c '
    for f; do if [ "$(head -c 3 "$f")" = ABX ]; then pelorin "$f" "$f.txt"; fi; done' sh {} +
sed -i 's/"30000"/"60000"/' backup/*/*.txt              # the edits
find backup -type f -name '*.txt' -exec sh -c '
    for f; do vantrel --types-from "${f%.txt}" "$f" "${f%.txt}" && rm "$f"; done' sh {} +
